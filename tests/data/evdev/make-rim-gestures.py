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
import sys

sys.dont_write_bytecode = True
from trackpad_recording import (  # noqa: E402 (after the line above, so that no bytecode is left beside it)
    ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_PRESSURE, ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_PRESSURE, ABS_X, ABS_Y,
    BTN_LEFT, BTN_TOOL_DOUBLETAP, BTN_TOOL_FINGER, BTN_TOUCH, EV_ABS, EV_KEY, EV_SYN, RATE_HZ, SYN_DROPPED,
    Recording, line, raw)

recording = Recording(last_tracking_id=200)


def stroke(points, comment, extra=None):
    """One finger in slot 0 down on the first point, through the others, lifted after the last. `extra` maps a
    point's index to more events for that frame (a click, a second finger, a drop)."""
    extra = extra or {}
    x, y = raw(*points[0])
    recording.frame([(EV_ABS, ABS_MT_SLOT, 0), (EV_ABS, ABS_MT_TRACKING_ID, recording.next_tracking_id()),
                     (EV_ABS, ABS_MT_POSITION_X, x), (EV_ABS, ABS_MT_POSITION_Y, y), (EV_ABS, ABS_MT_PRESSURE, 40),
                     (EV_KEY, BTN_TOUCH, 1), (EV_KEY, BTN_TOOL_FINGER, 1), (EV_ABS, ABS_X, x), (EV_ABS, ABS_Y, y),
                     (EV_ABS, ABS_PRESSURE, 40)]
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
            recording.frame(events + more)
        last = (x, y)
    recording.frame([(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_KEY, BTN_TOUCH, 0), (EV_KEY, BTN_TOOL_FINGER, 0),
                     (EV_ABS, ABS_PRESSURE, 0)], "Lift.")


SPEED = 100 / RATE_HZ

stroke(line((35, 25), (65, 45), 0.3), "Middle: the pointer moves, nothing to do.")
recording.pause(1000)
stroke(line((98, 14), (98, 40), SPEED), "Edge slide: up the right edge, 4 mm in from the rim.")
recording.pause(1000)
stroke(line((98, 30), (60, 30), 0.4), "Edge given up: lands on the right edge and moves into the middle.")
recording.pause(1000)
stroke([(96, 5)] * 8, "Double tap on the bottom right corner: the first tap.")
recording.pause(120)
stroke([(96.5, 5)] * 8, "The second tap.")
recording.pause(1000)
stroke([(5, 62)] * 8, "Single tap on the top left corner.")
recording.pause(1000)
stroke(line((98, 14), (98, 50), SPEED), "Click half way up a right edge slide.",
       extra={12: [(EV_KEY, BTN_LEFT, 1)], 16: [(EV_KEY, BTN_LEFT, 0)]})
recording.pause(1000)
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
recording.pause(1000)


def dropped(events):
    # The kernel's buffer overran: SYN_DROPPED, then what it still had of the frame, then the SYN_REPORT that ends
    # the discarding.
    recording.frame([(EV_SYN, SYN_DROPPED, 0)] + events, "Events dropped.", syn=False)
    recording.frame([])


stroke(line((30, 20), (60, 40), 0.3), "Middle, with events dropped half way.", extra={20: dropped})

recording.pause(1000)
stroke([(5, 62)] * 90, "A long press on the top left corner: no tap.")
recording.pause(1000)
stroke(line((96, 5), (60, 30), 0.4), "From the bottom right corner into the middle: the pointer moves.")

recording.write(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rim-gestures.yml"))
