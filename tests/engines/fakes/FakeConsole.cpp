// A console program for the child-process tests: the first argument says
// what it does.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

// write may take fewer bytes than asked, as on a pipe that is nearly full, so the rest is sent
// again from where it stopped. An error ends the loop quietly.
static void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Goes past stdio and its buffer, so text without a line end reaches the parent at once.
static void Say(const char* text)
{
    WriteAll(1, text, std::strlen(text));
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lines") {
        // "abc" CR LF "def" without a line end; more after a line of input.
        Say("abc\r\ndef");
        // "def" stays unfinished until input comes and then becomes the line "defghi". At end of
        // input the program stops with "def" as its last output.
        char buffer[64];
        if (read(0, buffer, sizeof buffer) > 0)
            Say("ghi\n");
        return 0;
    }
    if (mode == "prompt") {
        Say("Enter argument line: ");
        // Waiting here keeps the program alive, so the parent has to notice the prompt without a
        // line end or an exit to help it.
        char buffer[64];
        (void)!read(0, buffer, sizeof buffer);
        return 0;
    }
    if (mode == "exit")
        return argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "stderr") {
        // A megabyte of error output while standard output stays quiet.
        std::string chunk(4096, 'e');
        chunk.back() = '\n';
        // 256 chunks of 4096 bytes are 1,048,576, far beyond what a pipe holds by default. A
        // parent that does not drain the error output blocks this loop and does not get "done".
        for (int i = 0; i < 256; ++i)
            WriteAll(2, chunk.data(), chunk.size());
        Say("done\n");
        return 0;
    }
    if (mode == "hang") {
        // The child inherits the output pipes, so ending the first process alone leaves them open.
        // Both process ids are printed so that a test can look for either.
        const pid_t child = fork();
        if (child == 0) {
            for (;;)
                pause();
        }
        std::printf("PIDS %d %d\n", static_cast<int>(getpid()), static_cast<int>(child));
        // Output to a pipe is buffered, and this process does not reach an exit that would flush
        // it.
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (mode == "background") {
        // Leaves a program of its group running, holding none of our pipes.
        const pid_t child = fork();
        if (child == 0) {
            for (int fd = 0; fd < 3; ++fd)
                close(fd);
            for (;;)
                pause();
        }
        std::printf("PIDS %d %d\n", static_cast<int>(getpid()), static_cast<int>(child));
        return 0;
    }
    if (mode == "signal") {
        // An ignored signal stays ignored across exec; the default action makes sure that raise
        // ends the process.
        std::signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
        return 0;
    }
    if (mode == "longline") {
        std::string line(200000, 'x');
        line += '\n';
        WriteAll(1, line.data(), line.size());
        return 0;
    }
    if (mode == "fds") {
        // Every open descriptor but the one listing them.
        DIR* dir = opendir("/proc/self/fd");
        // Reading the folder needs a descriptor of its own, which would otherwise appear in the
        // list.
        const int own = dirfd(dir);
        std::string list;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
                continue;
            list += entry->d_name;
            list += ' ';
        }
        closedir(dir);
        list += '\n';
        Say(list.c_str());
        return 0;
    }
    if (mode == "cwd") {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) {
            Say(buffer);
            Say("\n");
        }
        return 0;
    }
    if (mode == "echo") {
        char buffer[256];
        ssize_t n;
        // Ends when the parent closes its side of the input and read gives 0.
        while ((n = read(0, buffer, sizeof buffer)) > 0)
            WriteAll(1, buffer, static_cast<size_t>(n));
        return 0;
    }
    std::fputs("unknown mode\n", stderr);
    return 2;
}
