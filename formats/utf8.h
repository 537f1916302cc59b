#pragma once

// Text that goes to readers that take nothing but UTF-8 (Prometheus' label
// values, XML), and to a terminal. What a run records comes partly from
// outside: the GL's renderer string, the device tree's board model, bytes
// typed at the terminal, and any of them may hold bytes that are no UTF-8; a
// results file read back may hold anything at all.

#include <string>

// The text with every byte that is not part of a well-formed UTF-8 sequence
// (an overlong form, a surrogate, above U+10FFFF, a sequence cut short)
// replaced by U+FFFD; well-formed text comes back as it was.
std::string WellFormedUtf8(const std::string& text);

// The text as a terminal may be given it: printable characters as they are,
// a backslash doubled, and every other byte (a control code such as ESC, a
// byte of no well-formed sequence) written \xHH, so that a name read from a
// file can neither move the cursor, retitle the window nor fake a line.
std::string TerminalText(const std::string& text);

// The entity that stands for one of the characters markup gives a meaning in
// text and in double-quoted attributes (& < > "), the same in HTML and XML;
// nullptr for any other character.
const char* MarkupEntity(char c);
