// The sanitizers' settings, built in so that a test behaves the same under CTest and by hand.
// Suppressions are for third-party code only.

#define SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

SANITIZER_HOOK __ubsan_default_options() {
    return "print_stacktrace=1";
}

SANITIZER_HOOK __lsan_default_options() {
    return "print_suppressions=0";
}

SANITIZER_HOOK __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"      // one block, when SDL looks for a message bus
           "leak:libfontconfig.so\n"  // a few hundred bytes, once, as it reads its configuration
           "leak:^g_malloc$\n"        // GLib abandons its table of quarks when it outgrows it
           "leak:libcrypto.so\n"      // the state of GStreamer's pooled threads, when they outlive OpenSSL at exit
           "leak:libx265.so\n";
}

SANITIZER_HOOK __tsan_default_options() {
    return "halt_on_error=1 second_deadlock_stack=1";
}

SANITIZER_HOOK __tsan_default_suppressions() {
    // These libraries are not instrumented, so the sanitizer cannot see the atomics that order their own accesses.
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libfontconfig.so\n"
           "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libx264.so\n"
           "called_from_lib:libx265.so\n"
           // WebRTC: all of these are ordered by GLib's locks, which are not the system's.
           "called_from_lib:libcrypto.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libgnutls.so\n"
           "called_from_lib:libgstbase-1.0.so\n"
           "called_from_lib:libgstdtls.so\n"
           "called_from_lib:libgstreamer-1.0.so\n"
           "called_from_lib:libgstrtp.so\n"
           "called_from_lib:libgstrtsp.so\n"  // and RTSP
           "called_from_lib:libgstrtsp-1.0.so\n"
           "called_from_lib:libgstudp.so\n"
           "called_from_lib:libgstrtp-1.0.so\n"
           "called_from_lib:libgstrtpmanager.so\n"
           "called_from_lib:libgstsctp.so\n"
           "called_from_lib:libgstsrtp.so\n"
           "called_from_lib:libgstwebrtc.so\n"
           "called_from_lib:libnice.so\n"
           "called_from_lib:libsrtp2.so\n"
           "called_from_lib:libssl.so\n"
           "mutex:libgio-2.0.so\n"
           "mutex:libgst\n"
           "mutex:libnice.so\n"
           "race:libfreeblpriv3.so\n"
           "race:libnspr4.so\n"
           // GDAL locks each of its mutexes once under its master mutex, while no other thread can know of it.
           "deadlock:CPLCreateOrAcquireMutexEx\n"
           // The drawing libraries never call our code. They unlock in tail calls, which `called_from_lib` trips over.
           "race:libcairo.so\n"
           "race:libharfbuzz.so\n"
           "race:libpango\n"
           "race:libpixman-1.so\n"
           "mutex:libpango\n";
}
