// Loads and unloads the library twice, and prints what it sees.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <pthread.h>

namespace {

// The argument types come from the call itself, so they must match the real parameters of the
// symbol. A literal 0 is passed as an `int`, which is what the final `i` of the mangled names
// stands for.
template <typename... Arguments>
int Call(void* library, const char* symbol, Arguments... arguments) {
    return reinterpret_cast<int (*)(Arguments...)>(dlsym(library, symbol))(arguments...);
}

// A null new action makes `sigaction` report the current one without changing it. An ignored
// signal counts as handled too, since only the default passes.
bool IsHandled(int signal) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler != SIG_DFL;
}

// Its value is its own address, which serves as a non-null mark to look for at exit.
pthread_key_t first_key;

/// A handler that is added this late runs after every library's own.
[[gnu::destructor]] void CheckKeyLast() {
    on_exit([](int, void*) { std::puts(pthread_getspecific(first_key) ? "key kept" : "key deleted"); }, nullptr);
}

}  // namespace

int main(int, char** argv) {
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGPIPE};
    // Signals that the parent process ignored would stay ignored here and be counted below, so
    // they start from the default.
    for (const int signal : kSignals) std::signal(signal, SIG_DFL);
    pthread_key_create(&first_key, nullptr);
    pthread_setspecific(first_key, &first_key);

    for (int round = 0; round < 2; ++round) {
        void* library = dlopen(argv[1], RTLD_NOW);
        if (!library) {
            std::puts(dlerror());
            return 1;
        }
        // The last call asks for index 1, one past the single registered assembly plugin.
        std::printf("assemblies %d of type %d, providers %d of type %d, beyond them %d\n",
                    Call(library, "_ZN3ZEL24GetMetaDataAssemblyCountEv"),
                    Call(library, "_ZN3ZEL23GetMetaDataAssemblyTypeEi", 0),
                    Call(library, "_ZN3ZEL11PluginUtils24GetMetaDataProviderCountEv"),
                    Call(library, "_ZN3ZEL11PluginUtils23GetMetaDataProviderTypeEi", 0),
                    Call(library, "_ZN3ZEL23GetMetaDataAssemblyTypeEi", 1));
        dlclose(library);
    }

    int handlers = 0;
    for (const int signal : kSignals) handlers += IsHandled(signal);
    // A null locale only queries. The host sets none itself, so anything but "C" was set by the
    // library.
    std::printf("signal handlers %d, locale %s\n", handlers, std::setlocale(LC_ALL, nullptr));
}
