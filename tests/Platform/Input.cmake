# Tests of queues, capabilities, keyboard backlight and touch input.
