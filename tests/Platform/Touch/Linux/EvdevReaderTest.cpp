#include "Platform/Touch/Linux/EvdevReader.h"
#include "Platform/Touch/Linux/EvdevRecording.h"
#include "RecordedStreams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <variant>

namespace ferlune {
namespace {

// A recorded device's stream on a pipe, as the replay in the benchmark feeds the reader: the test writes events,
// the reader reads the other end on the queue.
struct Stream {
    FileDescriptor write;
    FileDescriptor read;

    Stream() {
        int fds[2] = {-1, -1};
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read = FileDescriptor(fds[0]);
        write = FileDescriptor(fds[1]);
    }
    void send(std::uint16_t type, std::uint16_t code, std::int32_t value) const {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        ASSERT_EQ(::write(write.get(), &event, sizeof event), static_cast<ssize_t>(sizeof event));
    }
    // One finger in slot 0 at raw (x, y), or lifted.
    void finger(std::int32_t tracking, std::int32_t x, std::int32_t y) const {
        send(EV_ABS, ABS_MT_SLOT, 0);
        send(EV_ABS, ABS_MT_TRACKING_ID, tracking);
        if (tracking >= 0) {
            send(EV_ABS, ABS_MT_POSITION_X, x);
            send(EV_ABS, ABS_MT_POSITION_Y, y);
        }
        send(EV_SYN, SYN_REPORT, 0);
    }
};

// What the handlers saw, in order; "task" entries are queue tasks between them.
struct Seen {
    std::mutex lock;
    std::vector<std::string> entries;
    std::vector<RawTouchFrame> frames;
    bool offQueue = false;

    void add(std::string entry) {
        std::lock_guard guard(lock);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> snapshot() {
        std::lock_guard guard(lock);
        return entries;
    }
};

class EvdevReaderTest : public ::testing::Test {
protected:
    EvdevReaderTest() : description(loadRecording("two-fingers.yml").description) {}

    EvdevReader::FrameHandler frames() {
        return [this](const std::string& ref, const RawTouchFrame& frame) {
            if (!queue.isCurrent()) {
                seen.offQueue = true;
            }
            {
                std::lock_guard guard(seen.lock);
                seen.frames.push_back(frame);
            }
            seen.add(ref + " " + std::to_string(frame.size()));
        };
    }
    EvdevReader::LostHandler lost() {
        return [this](const std::string& ref) { seen.add(ref + " lost"); };
    }
    // Everything queued and everything readable now has been handled when this returns: the sync's task was
    // queued after the input was written.
    void settle() {
        queue.sync([] {});
    }

    PollingQueue queue{"test-touch"};
    EvdevDeviceDescription description;
    Seen seen;
};

// The reader hands the stream's frames over on the queue exactly as the assembler makes them from the recording.
TEST_F(EvdevReaderTest, ARecordedStreamGivesTheAssemblersFramesOnTheQueue) {
    const EvdevRecording recording = loadRecording("two-fingers.yml");
    std::vector<RawTouchFrame> expected;
    EvdevFrameAssembler assembler(recording.description);
    for (const auto& event : recording.events) {
        if (assembler.feed(event.type, event.code, event.value)) {
            expected.push_back(assembler.frame());
        }
    }
    ASSERT_FALSE(expected.empty());
    Stream stream;
    EvdevReader reader(queue, frames(), lost());
    ASSERT_TRUE(reader.add("pad", std::move(stream.read), recording.description));
    for (const auto& event : recording.events) {
        stream.send(event.type, event.code, event.value);
    }
    // The recording ends with every finger lifted: no repeats follow.
    settle();
    std::lock_guard guard(seen.lock);
    EXPECT_EQ(seen.frames, expected);
    EXPECT_FALSE(seen.offQueue);
}

// Devices come and go while the queue polls; queue tasks and device input keep their order; a stream that ends
// reports its finger lifted and then its loss, once.
TEST_F(EvdevReaderTest, DevicesComeAndGoWhilePollingAndInputKeepsItsPlaceAmongTasks) {
    Stream first;
    Stream second;
    EvdevReader reader(queue, frames(), lost());
    ASSERT_TRUE(reader.add("first", std::move(first.read), description));
    first.finger(1, 100, 100);
    queue.async([this] { seen.add("task 1"); });
    // Added while the first finger is down and the queue is waiting for the next event or repeat.
    ASSERT_TRUE(reader.add("second", std::move(second.read), description));
    second.finger(7, 200, 200);
    queue.async([this] { seen.add("task 2"); });
    second.finger(-1, 0, 0);
    settle();
    const auto entries = seen.snapshot();
    const auto at = [&](const std::string& entry) { return std::find(entries.begin(), entries.end(), entry); };
    ASSERT_NE(at("first 1"), entries.end());
    EXPECT_LT(at("first 1"), at("task 1"));
    EXPECT_LT(at("second 1"), at("task 2"));
    EXPECT_NE(at("second 0"), entries.end());

    // The first device's finger is still down; its stream ends: a lifted frame, then the loss.
    first.write.reset();
    settle();
    reader.remove("first");
    const auto after = seen.snapshot();
    const auto lostAt = std::find(after.begin(), after.end(), "first lost");
    ASSERT_NE(lostAt, after.end());
    EXPECT_EQ(*(lostAt - 1), "first 0");
    EXPECT_EQ(std::count(after.begin(), after.end(), "first lost"), 1);

    // The second device is removed while its finger is down: its repeats stop, and no loss is reported.
    second.finger(8, 300, 300);
    settle();
    reader.remove("second");
    const std::size_t count = seen.snapshot().size();
    settle();
    const auto last = seen.snapshot();
    EXPECT_EQ(last.size(), count);
    EXPECT_EQ(std::count(last.begin(), last.end(), "second lost"), 0);
    EXPECT_FALSE(seen.offQueue);
}

// A finger resting still sends nothing on its own, but the reader repeats its frame until it lifts.
TEST_F(EvdevReaderTest, ARestingFingerIsRepeatedUntilItLifts) {
    Stream stream;
    EvdevReader reader(queue, frames(), lost());
    ASSERT_TRUE(reader.add("pad", std::move(stream.read), description));
    stream.finger(3, 100, 100);
    // Waits for the repeat rather than for a time: it is the reader's own timer that must fire.
    for (;;) {
        settle();
        std::lock_guard guard(seen.lock);
        if (seen.frames.size() >= 2) {
            break;
        }
    }
    stream.finger(-1, 0, 0);
    settle();
    std::lock_guard guard(seen.lock);
    ASSERT_GE(seen.frames.size(), 3u);
    EXPECT_EQ(seen.frames[0], seen.frames[1]);
    EXPECT_TRUE(seen.frames.back().empty());
}

// Shutting down: input that came before the reader went is handled, nothing after it, and the queue goes last.
TEST_F(EvdevReaderTest, ShutdownHandlesWhatCameBeforeAndNothingAfter) {
    Stream stream;
    {
        EvdevReader reader(queue, frames(), lost());
        ASSERT_TRUE(reader.add("pad", std::move(stream.read), description));
        stream.finger(1, 100, 100);
    }
    const auto before = seen.snapshot();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front(), "pad 1");
    // The finger is still down, but nothing repeats it any more.
    settle();
    EXPECT_EQ(seen.snapshot(), before);
}

} // namespace
} // namespace ferlune
