"""The trackpad the recorded sessions are played on, and a `libinput record` of it written frame by frame: a
102 x 67 mm I2C trackpad reporting at 137 Hz. make-rim-gestures.py beside this file and
bench/data/make-edge-slides.py write their recordings with it.
"""

RATE_HZ = 137
RES = 12  # units per mm on both position axes
WIDTH, HEIGHT = 102, 67
MAX_X, MAX_Y = WIDTH * RES, HEIGHT * RES
FRAME_US = round(1_000_000 / RATE_HZ)

HEADER = f"""# libinput record
version: 1
ndevices: 1
libinput:
  version: "1.22.1"
  git: "unknown"
system:
  os: "debian:12"
  kernel: "6.1.0-18-amd64"
  dmi: "dmi:bvnFerlune:bvr1.0:bd01/01/2024:svnFerlune:pnTestBook:pvr1.0:"
devices:
- node: /dev/input/event6
  evdev:
    # Name: FTP0001:00 06CB:CD8B Touchpad
    # Size in mm: {WIDTH}x{HEIGHT}
    name: "FTP0001:00 06CB:CD8B Touchpad"
    id: [24, 1739, 52619, 256]
    codes:
      0: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15] # EV_SYN
      1: [272, 325, 328, 330, 333, 334, 335] # EV_KEY
      3: [0, 1, 24, 47, 53, 54, 55, 57, 58] # EV_ABS
      4: [5] # EV_MSC
    absinfo:
      0: [0, {MAX_X}, 0, 0, {RES}]
      1: [0, {MAX_Y}, 0, 0, {RES}]
      24: [0, 255, 0, 0, 0]
      47: [0, 4, 0, 0, 0]
      53: [0, {MAX_X}, 0, 0, {RES}]
      54: [0, {MAX_Y}, 0, 0, {RES}]
      55: [0, 2, 0, 0, 0]
      57: [0, 65535, 0, 0, 0]
      58: [0, 255, 0, 0, 0]
    properties: [0, 2]
  udev:
    properties:
    - ID_INPUT=1
    - ID_INPUT_TOUCHPAD=1
    - ID_INPUT_WIDTH_MM={WIDTH}
    - ID_INPUT_HEIGHT_MM={HEIGHT}
    virtual: false
  events:
"""

EV_SYN, EV_KEY, EV_ABS, EV_MSC = 0, 1, 3, 4
SYN_REPORT, SYN_DROPPED = 0, 3
ABS_X, ABS_Y, ABS_PRESSURE = 0, 1, 24
ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID, ABS_MT_PRESSURE = 47, 53, 54, 57, 58
BTN_LEFT, BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, MSC_TIMESTAMP = 272, 330, 325, 333, 5


def raw(x_mm, y_mm):
    # evdev y grows downward: y_mm is measured up from the near (bottom) edge.
    return round(x_mm * RES), round(MAX_Y - y_mm * RES)


def line(start, end, mm_per_frame):
    """The points of a straight stroke from `start` to `end` (mm), about `mm_per_frame` apart, both ends included."""
    (x0, y0), (x1, y1) = start, end
    steps = max(1, round(max(abs(x1 - x0), abs(y1 - y0)) / mm_per_frame))
    return [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(steps + 1)]


class Recording:
    """The events section of a recording, a frame at a time, with the clock and the touches' tracking ids."""

    def __init__(self, last_tracking_id):
        self.lines = []
        self.usec = 0
        self.tracking = last_tracking_id

    def next_tracking_id(self):
        self.tracking += 1
        return self.tracking

    def frame(self, events, comment=None, syn=True):
        """One frame of `events` at the current time, closed by the kernel's timestamp and SYN_REPORT unless `syn`
        is false; the clock moves on by one report period."""
        if comment:
            self.lines.append(f"  # {comment}")
        self.lines.append("  - evdev:")
        sec, us = divmod(self.usec, 1_000_000)
        tail = [(EV_MSC, MSC_TIMESTAMP, self.usec), (EV_SYN, SYN_REPORT, 0)] if syn else []
        for etype, code, value in events + tail:
            self.lines.append(f"    - [{sec:3d}, {us:6d}, {etype:3d}, {code:3d}, {value:7d}]")
        self.usec += FRAME_US

    def pause(self, ms):
        """No finger on the trackpad for `ms`: evdev reports nothing meanwhile."""
        self.usec += ms * 1000

    def write(self, path):
        with open(path, "w") as out:
            out.write(HEADER)
            out.write("\n".join(self.lines) + "\n")
