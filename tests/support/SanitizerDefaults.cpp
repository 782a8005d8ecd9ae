// The sanitizers' settings, linked into every test program so that a test
// run by hand behaves as under CTest. The runtime looks these functions up
// by name; a build without sanitizers never calls them.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// fontconfig 2.14.1 loses a buffer while it parses its configuration files
// (the first FcInit of a process). Its frames have no frame pointers, so the
// report can only be matched by the library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
