#pragma once
// A console program run as a child process (the GIB engine, the BigDeal
// dealer): its standard input, output and error are pipes of ours, commands
// are written to it, its output is read line by line without blocking the
// user interface, and how it ended is explained to the user.
//
// Only the three pipe ends reach the child; it runs in a process group of its
// own, so that stopping it also stops whatever it started.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <csignal>
#include <sys/types.h>

#include <functional>

class CChildProcess
{
public:
    // Creation flags of Start.
    enum : unsigned {
        CREATE_NEW_CONSOLE = 0x10,
        BELOW_NORMAL_PRIORITY_CLASS = 0x4000,   // the child runs at nice 10
    };
    // ReadLine results.
    enum : int { READ_END = 0, READ_LINE = 1, READ_PROMPT = 2, READ_NOTHING = 3 };

    // Sizes: one read of output, the longest line handed out in one piece,
    // and the error text kept for the exit message (the rest is drained).
    static constexpr int kBufferSize = 8192;
    static constexpr int kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxErrorBytes = 16 * 1024;

    CChildProcess();
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts program with its arguments in the working folder (empty: ours).
    // The title names it in messages. Failures are reported; false.
    bool Start(const QString& program, const QStringList& arguments, const QString& workingFolder,
               const QString& title, unsigned creationFlags = 0);
    // Writes the text (Windows-1252) to the child's input. Failures
    // (an ended child included) are reported; false.
    bool Write(const QString& text);
    // Reads the next line into line: READ_LINE for a complete line (without
    // its line end), READ_PROMPT when the line so far holds the prompt,
    // READ_NOTHING when nothing waits and wait is false, READ_END when the
    // output ended (the ending is reported by CheckExit) or the program quits.
    int ReadLine(QString& line, const QString& prompt = QString(), bool wait = false);
    // True while the program runs; otherwise reports how it ended (once) and
    // returns false.
    bool CheckExit();
    // Closes every pipe end and forgets the process (it is not stopped).
    void CloseHandles();
    // Kills the child's process group (also when the child itself has
    // ended: what it started may live on in the group), reaps the child and
    // closes everything.
    void Terminate();
    // Moves the running child to below-normal (nice 10) or normal priority.
    void SetLowPriority(bool low);

    // Waits up to timeoutMs for output, error output or the child's end.
    bool WaitForOutput(int timeoutMs) { return WaitForActivity(timeoutMs); }

    bool IsRunning() const { return m_bRunning; }
    pid_t GetProcessId() const { return m_pid; }
    // The exit code once the program has ended (128 + n for signal n), else -1.
    int GetExitCode() const { return m_nExitCode; }
    // The signal that killed the program, 0 when it exited by itself.
    int GetSignal() const { return m_nSignal; }
    QString GetTitle() const { return m_strTitle; }

    // Pumps pending events between waits; returns false when the program is
    // quitting. Tests replace it; the default runs Qt's event loop briefly.
    static void SetPumpHook(std::function<bool()> pump);
    static bool PumpMessages();

private:
    bool CreatePipes();
    void ReportError(const QString& text, int err);
    // Reads whatever waits on the error pipe, keeping up to kMaxErrorBytes.
    void DrainErrors();
    // Fills the output buffer; 1 bytes read, 0 nothing waits, -1 end of
    // output, -2 read failure (reported).
    int FillBuffer();
    // Waits up to timeoutMs for output, error output or the child's end;
    // false when the wait failed (reported).
    bool WaitForActivity(int timeoutMs);
    // Reads the child's ending if it has ended, leaving the child for
    // Terminate to collect: 1 ended (or ended before), 0 running, -1 the
    // wait failed (errno).
    int Reap();
    // Takes the exit status or signal of a child's ending.
    void SetEnding(const siginfo_t& info);
    // Waits (pumping) for the child to end after its output closed; true
    // when it has ended.
    bool WaitForEnd(int timeoutMs);
    void CloseFd(int& fd);

    // Pipe ends: [pipe][0 read, 1 write]; pipe 0 input, 1 output, 2 error.
    int m_fds[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    char m_buffer[kBufferSize];
    int m_nBufferBytes = 0;
    int m_nBufferPos = 0;
    pid_t m_pid = -1;
    int m_pidfd = -1;               // wakes a wait when the child ends
    bool m_bRunning = false;        // started and not yet ended
    bool m_bReported = false;       // the ending was explained
    int m_nExitCode = -1;
    int m_nSignal = 0;              // the signal that killed it, 0 none
    QString m_strTitle;
    QByteArray m_errorText;         // error output kept for the exit message
};
