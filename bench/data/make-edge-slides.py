#!/usr/bin/env python3
"""Writes edge-slides.yml: a `libinput record` of one finger on a 102 x 67 mm I2C trackpad reporting at 137 Hz.

The session, in order: the finger moves the pointer in the middle of the surface (frames that trigger nothing),
slides up the right edge and back down (volume steps), then right along the bottom edge and back (tab steps in a
browser), lifting between slides. Run it again after changing it: python3 bench/data/make-edge-slides.py

With --resting-finger it writes edge-slides-resting.yml instead: the same session, but while the pointer moves a
second finger (a thumb) rests in the bottom edge zone beside it, landing just after the pointer's finger and lifting
with it. Resting, it sends no events of its own, as evdev does.
"""
import os
import sys

RESTING = "--resting-finger" in sys.argv[1:]

RATE_HZ = 137
RES = 12  # units per mm on both position axes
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
ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID = 0, 1, 47, 53, 54, 57
BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, MSC_TIMESTAMP = 330, 325, 333, 5

lines = []
usec = 0
tracking = 100


def frame(events, comment=None):
    global usec
    if comment:
        lines.append(f"  # {comment}")
    lines.append("  - evdev:")
    sec, us = divmod(usec, 1_000_000)
    for etype, code, value in events + [(EV_MSC, MSC_TIMESTAMP, usec), (EV_SYN, 0, 0)]:
        lines.append(f"    - [{sec:3d}, {us:6d}, {etype:3d}, {code:3d}, {value:7d}]")
    usec += round(1_000_000 / RATE_HZ)


def raw(x_mm, y_mm):
    # evdev y grows downward: y_mm is measured up from the near (bottom) edge.
    return round(x_mm * RES), round(MAX_Y - y_mm * RES)


def stroke(points, comment, resting=None):
    """One finger down on the first point, through the others, lifted after the last. With `resting`, a second
    finger lands there in the next frame, stays still, and lifts with the first."""
    global tracking, usec
    tracking += 1
    x, y = raw(*points[0])
    frame([(EV_ABS, ABS_MT_SLOT, 0), (EV_ABS, ABS_MT_TRACKING_ID, tracking), (EV_ABS, ABS_MT_POSITION_X, x),
           (EV_ABS, ABS_MT_POSITION_Y, y), (EV_KEY, BTN_TOUCH, 1), (EV_KEY, BTN_TOOL_FINGER, 1), (EV_ABS, ABS_X, x),
           (EV_ABS, ABS_Y, y)], comment)
    last = (x, y)
    for index, point in enumerate(points[1:]):
        x, y = raw(*point)
        events = []
        if index == 0 and resting:
            tracking += 1
            rx, ry = raw(*resting)
            events += [(EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_TRACKING_ID, tracking),
                       (EV_ABS, ABS_MT_POSITION_X, rx), (EV_ABS, ABS_MT_POSITION_Y, ry), (EV_ABS, ABS_MT_SLOT, 0),
                       (EV_KEY, BTN_TOOL_FINGER, 0), (EV_KEY, BTN_TOOL_DOUBLETAP, 1)]
        if x != last[0]:
            events += [(EV_ABS, ABS_MT_POSITION_X, x), (EV_ABS, ABS_X, x)]
        if y != last[1]:
            events += [(EV_ABS, ABS_MT_POSITION_Y, y), (EV_ABS, ABS_Y, y)]
        frame(events)
        last = (x, y)
    if resting:
        frame([(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_TRACKING_ID, -1),
               (EV_ABS, ABS_MT_SLOT, 0), (EV_KEY, BTN_TOUCH, 0), (EV_KEY, BTN_TOOL_DOUBLETAP, 0)], "Lift both.")
    else:
        frame([(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_KEY, BTN_TOUCH, 0), (EV_KEY, BTN_TOOL_FINGER, 0)], "Lift.")
    # The finger is away for 300 ms: evdev reports nothing meanwhile.
    usec += 300_000


def line(start, end, mm_per_frame):
    (x0, y0), (x1, y1) = start, end
    steps = max(1, round(max(abs(x1 - x0), abs(y1 - y0)) / mm_per_frame))
    return [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(steps + 1)]


# About 100 mm/s, as a deliberate slide along an edge.
SPEED = 100 / RATE_HZ
if RESTING:
    stroke(line((35, 25), (65, 45), 0.3), "The pointer moves in the middle beside a thumb resting in the bottom edge "
           "zone: nothing to do.", resting=(50, 3.5))
else:
    stroke(line((35, 25), (65, 45), 0.3), "The pointer moves in the middle: no edge, nothing to do.")
stroke(line((98, 14), (98, 54), SPEED), "Up the right edge, 4 mm below the rim: volume up.")
stroke(line((98, 54), (98, 14), SPEED), "Down the right edge: volume down.")
stroke(line((14, 3.5), (88, 3.5), SPEED), "Right along the bottom edge: next tabs.")
stroke(line((88, 3.5), (14, 3.5), SPEED), "Left along the bottom edge: previous tabs.")

name = "edge-slides-resting.yml" if RESTING else "edge-slides.yml"
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
with open(path, "w") as out:
    out.write(HEADER)
    out.write("\n".join(lines) + "\n")
