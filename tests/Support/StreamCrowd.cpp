// Opens many playback streams of one application on a single connection to the sound server (a server accepts a
// limited number of clients, so one process per stream cannot make a crowd), then waits until killed. With
// "play" each stream is fed silence as fast as the server takes it, so that the server mixes them all, as it
// mixes a crowd of real players; without, the streams are open but never fed.
// Usage: stream-crowd COUNT APPLICATION_ID [play]
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void feedSilence(pa_stream* stream, size_t bytes, void* /*userdata*/) {
    void* buffer = nullptr;
    if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || buffer == nullptr) {
        return;
    }
    std::memset(buffer, 0, bytes);
    pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "play") == 0)) {
        std::fprintf(stderr, "usage: stream-crowd COUNT APPLICATION_ID [play]\n");
        return 2;
    }
    const bool play = argc == 4;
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
        if (stream != nullptr && play) {
            pa_stream_set_write_callback(stream, feedSilence, nullptr);
        }
        // Fed in half-second pieces into a two-second buffer: the server mixes every stream all the time, while
        // the feeding itself asks little of it.
        const std::uint32_t second = static_cast<std::uint32_t>(pa_bytes_per_second(&spec));
        const pa_buffer_attr buffer{2 * second, 2 * second, static_cast<std::uint32_t>(-1), second / 2,
                                    static_cast<std::uint32_t>(-1)};
        if (stream == nullptr || pa_stream_connect_playback(stream, nullptr, play ? &buffer : nullptr,
                                                            PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            return 1;
        }
    }
    int result = 0;
    pa_mainloop_run(loop, &result);
    return result;
}
