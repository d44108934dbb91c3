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

# The trackpad and the recording's format are shared with the tests' recordings.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "evdev"))
from trackpad_recording import (  # noqa: E402 (found through the path above)
    ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_X, ABS_Y, BTN_TOOL_DOUBLETAP,
    BTN_TOOL_FINGER, BTN_TOUCH, EV_ABS, EV_KEY, RATE_HZ, Recording, line, raw)

RESTING = "--resting-finger" in sys.argv[1:]

recording = Recording(last_tracking_id=100)


def stroke(points, comment, resting=None):
    """One finger down on the first point, through the others, lifted after the last. With `resting`, a second
    finger lands there in the next frame, stays still, and lifts with the first."""
    x, y = raw(*points[0])
    recording.frame([(EV_ABS, ABS_MT_SLOT, 0), (EV_ABS, ABS_MT_TRACKING_ID, recording.next_tracking_id()),
                     (EV_ABS, ABS_MT_POSITION_X, x), (EV_ABS, ABS_MT_POSITION_Y, y), (EV_KEY, BTN_TOUCH, 1),
                     (EV_KEY, BTN_TOOL_FINGER, 1), (EV_ABS, ABS_X, x), (EV_ABS, ABS_Y, y)], comment)
    last = (x, y)
    for index, point in enumerate(points[1:]):
        x, y = raw(*point)
        events = []
        if index == 0 and resting:
            rx, ry = raw(*resting)
            events += [(EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_TRACKING_ID, recording.next_tracking_id()),
                       (EV_ABS, ABS_MT_POSITION_X, rx), (EV_ABS, ABS_MT_POSITION_Y, ry), (EV_ABS, ABS_MT_SLOT, 0),
                       (EV_KEY, BTN_TOOL_FINGER, 0), (EV_KEY, BTN_TOOL_DOUBLETAP, 1)]
        if x != last[0]:
            events += [(EV_ABS, ABS_MT_POSITION_X, x), (EV_ABS, ABS_X, x)]
        if y != last[1]:
            events += [(EV_ABS, ABS_MT_POSITION_Y, y), (EV_ABS, ABS_Y, y)]
        recording.frame(events)
        last = (x, y)
    if resting:
        recording.frame([(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_ABS, ABS_MT_SLOT, 1), (EV_ABS, ABS_MT_TRACKING_ID, -1),
                         (EV_ABS, ABS_MT_SLOT, 0), (EV_KEY, BTN_TOUCH, 0), (EV_KEY, BTN_TOOL_DOUBLETAP, 0)],
                        "Lift both.")
    else:
        recording.frame([(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_KEY, BTN_TOUCH, 0), (EV_KEY, BTN_TOOL_FINGER, 0)],
                        "Lift.")
    # The finger is away for 300 ms.
    recording.pause(300)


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
recording.write(os.path.join(os.path.dirname(os.path.abspath(__file__)), name))
