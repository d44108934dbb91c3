# Sources of posted keys, on-screen displays, pointer hold, haptics and the event arbiter.
