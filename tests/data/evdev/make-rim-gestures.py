#!/usr/bin/env python3
"""Writes rim-gestures.yml: a `libinput record` of the gestures a grabbed trackpad's copy must see, or not see, on
a 102 x 67 mm I2C trackpad reporting at 137 Hz. Each scenario is one or more strokes; scenarios are a second apart,
strokes within one less. Run it again after changing it: python3 tests/data/evdev/make-rim-gestures.py

In order: the pointer moves in the middle; a slide up the right edge; a finger lands on the right edge and moves
into the middle (no slide: the edge gives it up); a double tap on the bottom right corner; a single tap on the top
left corner; a slide up the right edge with a click half way; a slide up the right edge while a second finger
scrolls in the middle; the pointer moves in the middle and the kernel drops events half way (SYN_DROPPED); a long
press on the top left corner; a finger from the bottom right corner into the middle.
"""
import os

RATE_HZ = 137
RES = 12
WIDTH, HEIGHT = 102, 67
MAX_X, MAX_Y = WIDTH * RES, HEIGHT * RES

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
ABS_X, ABS_Y, ABS_PRESSURE = 0, 1, 24
ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID, ABS_MT_PRESSURE = 47, 53, 54, 57, 58
BTN_LEFT, BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, MSC_TIMESTAMP = 272, 330, 325, 333, 5
SYN_REPORT, SYN_DROPPED = 0, 3

lines = []
usec = 0
tracking = 200
FRAME_US = round(1_000_000 / RATE_HZ)


def emit(events, comment=None, syn=True):
    global usec
    if comment:
        lines.append(f"  # {comment}")
    lines.append("  - evdev:")
    sec, us = divmod(usec, 1_000_000)
    tail = [(EV_MSC, MSC_TIMESTAMP, usec), (EV_SYN, SYN_REPORT, 0)] if syn else []
    for etype, code, value in events + tail:
        lines.append(f"    - [{sec:3d}, {us:6d}, {etype:3d}, {code:3d}, {value:7d}]")
    usec += FRAME_US


def raw(x_mm, y_mm):
    # evdev y grows downward: y_mm is measured up from the near (bottom) edge.
    return round(x_mm * RES), round(MAX_Y - y_mm * RES)


def line(start, end, mm_per_frame):
    (x0, y0), (x1, y1) = start, end
    steps = max(1, round(max(abs(x1 - x0), abs(y1 - y0)) / mm_per_frame))
    return [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(steps + 1)]


def stroke(points, comment, extra=None):
    """One finger in slot 0 down on the first point, through the others, lifted after the last. `extra` maps a
    point's index to more events for that frame (a click, a second finger, a drop)."""
    global tracking
    extra = extra or {}
    tracking += 1
    x, y = raw(*points[0])
    emit([(EV_ABS, ABS_MT_SLOT, 0), (EV_ABS, ABS_MT_TRACKING_ID, tracking), (EV_ABS, ABS_MT_POSITION_X, x),
          (EV_ABS, ABS_MT_POSITION_Y, y), (EV_ABS, ABS_MT_PRESSURE, 40), (EV_KEY, BTN_TOUCH, 1),
          (EV_KEY, BTN_TOOL_FINGER, 1), (EV_ABS, ABS_X, x), (EV_ABS, ABS_Y, y), (EV_ABS, ABS_PRESSURE, 40)]
         + extra.get(0, []), comment)
    last = (x, y)
    for index, point in enumerate(points[1:], start=1):
        x, y = raw(*point)
        events = []
        if x != last[0]:
            events += [(EV_ABS, ABS_MT_POSITION_X, x), (EV_ABS, ABS_X, x)]
        if y != last[1]:
            events += [(EV_ABS, ABS_MT_POSITION_Y, y), (EV_ABS, ABS_Y, y)]
        more = extra.get(index, [])
        if callable(more):
            more(events)
        else:
            emit(events + more)
        last = (x, y)
    emit([(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_KEY, BTN_TOUCH, 0), (EV_KEY, BTN_TOOL_FINGER, 0),
          (EV_ABS, ABS_PRESSURE, 0)], "Lift.")


def pause(ms):
    global usec
    usec += ms * 1000


SPEED = 100 / RATE_HZ

stroke(line((35, 25), (65, 45), 0.3), "Middle: the pointer moves, nothing to do.")
pause(1000)
stroke(line((98, 14), (98, 40), SPEED), "Edge slide: up the right edge, 4 mm in from the rim.")
pause(1000)
stroke(line((98, 30), (60, 30), 0.4), "Edge given up: lands on the right edge and moves into the middle.")
pause(1000)
stroke([(96, 5)] * 8, "Double tap on the bottom right corner: the first tap.")
pause(120)
stroke([(96.5, 5)] * 8, "The second tap.")
pause(1000)
stroke([(5, 62)] * 8, "Single tap on the top left corner.")
pause(1000)
stroke(line((98, 14), (98, 50), SPEED), "Click half way up a right edge slide.",
       extra={12: [(EV_KEY, BTN_LEFT, 1)], 16: [(EV_KEY, BTN_LEFT, 0)]})
pause(1000)
sx, sy = raw(50, 45)
second = {12: [(EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_TRACKING_ID, 900), (EV_ABS, ABS_MT_POSITION_X, sx),
               (EV_ABS, ABS_MT_POSITION_Y, sy), (EV_ABS, ABS_MT_SLOT, 0), (EV_KEY, BTN_TOOL_FINGER, 0),
               (EV_KEY, BTN_TOOL_DOUBLETAP, 1)]}
for index in range(13, 33):
    second[index] = [(EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_POSITION_Y, sy + (index - 12) * 12),
                     (EV_ABS, ABS_MT_SLOT, 0)]
second[33] = [(EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_ABS, ABS_MT_SLOT, 0),
              (EV_KEY, BTN_TOOL_DOUBLETAP, 0), (EV_KEY, BTN_TOOL_FINGER, 1)]
stroke(line((98, 14), (98, 59), 0.5), "A second finger scrolls in the middle during a right edge slide.",
       extra=second)
pause(1000)


def dropped(events):
    # The kernel's buffer overran: SYN_DROPPED, then what it still had of the frame, then the SYN_REPORT that ends
    # the discarding.
    emit([(EV_SYN, SYN_DROPPED, 0)] + events, "Events dropped.", syn=False)
    emit([], None)


stroke(line((30, 20), (60, 40), 0.3), "Middle, with events dropped half way.", extra={20: dropped})

pause(1000)
stroke([(5, 62)] * 90, "A long press on the top left corner: no tap.")
pause(1000)
stroke(line((96, 5), (60, 30), 0.4), "From the bottom right corner into the middle: the pointer moves.")

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rim-gestures.yml")
with open(path, "w") as out:
    out.write(HEADER)
    out.write("\n".join(lines) + "\n")
