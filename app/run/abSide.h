#pragma once

// A side of an A/B run (app/run/abRun.h): this program started by gridmark
// --ab as gridmark --ab-side, with its display up, taking commands on a
// stream socket it was handed as AB_COMMAND_FD. One line each way per
// exchange, the parent first, but for the side's first line; a reply is a
// word and a one-line JSON object:
//
//   (on start)      hello {"system": {...}, "pid": N}
//   load LINE       ready {"settings": {...}, "validation": {...}, "warmUpFps": F}
//                   (LINE is a load list's line: set up from the start
//                   settings, the picture checked on the first warm-up
//                   frame, a full warm-up)
//   measure S       measured {"start": s, "end": s, "frames": n, "droppedMicrosecs": t, "complete": b}
//                   (one frame drawn and not counted, its time running from
//                   before the pause; then frames until S seconds have
//                   passed; times in seconds on CLOCK_MONOTONIC, which the
//                   parent shares)
//   report          slice {"frameMicrosecs": [...], "split": {...}, "trianglesPerFrame": x,
//                          "verticesPerFrame": y, "keysPressed": "..."}
//   quit            bye
//   stop            (none: said before the parent passes a stop on as
//                   SIGTERM, so that the side tells it from the SIGTERM of
//                   its parent's death)
//
// Anything the side cannot do is answered failed {"reason": "..."}. Between
// commands it draws nothing. A stop signal ends an idle side; one that comes
// while it measures cuts the slice short, which is still answered, and its
// report, before the side ends. With its parent gone (the socket closed, or
// the SIGTERM the parent's death sends) it removes its own log and, the
// last to go, the private folder, with an alarm armed should the GL hold it.

constexpr int AB_COMMAND_FD = 3;
// Not in the usage text: the parent alone gives it.
constexpr const char* AB_SIDE_OPTION = "--ab-side";

// Whether the process was started as a side: AB_COMMAND_FD is a connected
// stream socket and the parent is still there. gridmark --ab-side refuses
// to run otherwise: it is not run by hand.
bool StartedAsAbSide();

// With the display, the model set and the text overlay up. Returns the exit
// status: 0 after quit or a stop, 1 when the parent vanished or the socket
// failed.
int RunAbSide();
