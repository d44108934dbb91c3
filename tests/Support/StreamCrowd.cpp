// Opens many playback streams of one application on a single connection to the sound server (a server accepts a
// limited number of clients, so one process per stream cannot make a crowd), then waits until killed.
// Usage: stream-crowd COUNT APPLICATION_ID
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stream-crowd COUNT APPLICATION_ID\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    pa_mainloop* loop = pa_mainloop_new();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, argv[2]);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, argv[2]);
    pa_context* context = pa_context_new_with_proplist(pa_mainloop_get_api(loop), "stream-crowd", properties);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return 1;
    }
    while (pa_context_get_state(context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || pa_mainloop_iterate(loop, 1, nullptr) < 0) {
            return 1;
        }
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    for (int i = 0; i < count; ++i) {
        pa_stream* stream = pa_stream_new_with_proplist(context, "crowd", &spec, nullptr, properties);
        if (stream == nullptr ||
            pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            return 1;
        }
    }
    int result = 0;
    pa_mainloop_run(loop, &result);
    return result;
}
