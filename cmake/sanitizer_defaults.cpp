// Built into every program of the sanitizer build: the address sanitizer's
// default options, which ASAN_OPTIONS can still override.
//
// intercept_tls_get_addr=0: the runtime's __tls_get_addr interceptor takes a
// dynamic TLS block whose start lies 16 bytes into a page for one with an old
// glibc header, and reads the two words before it as a block's address and
// size. With the glibc here that is a coincidence of the allocator, and the
// leak checker's stop-the-world step then scans a made-up range and dies at
// exit ("Tracer caught signal 11"), now and then, in any program. Without the
// interceptor the leak check scans static TLS and every stack as before.
//
// A program that needs options of its own defines vp_asan_extra_options().

extern "C" const char* vp_asan_extra_options() __attribute__((weak));

extern "C" const char* __asan_default_options() {
    // Called before any constructor and before the allocator: no library call.
    static char options[256] = "intercept_tls_get_addr=0";
    static bool joined = false;
    if (!joined && vp_asan_extra_options) {
        joined = true;
        const char* extra = vp_asan_extra_options();
        char* out = options;
        while (*out) ++out;
        char* const end = options + sizeof options - 1;
        if (extra && *extra && out < end) *out++ = ':';
        while (extra && *extra && out < end) *out++ = *extra++;
        *out = 0;
    }
    return options;
}
