#pragma once
// A tiny text form of a MIDI phrase for the command-line host, one event per line:
//   <seconds> on <note> <velocity>
//   <seconds> off <note>
//   <seconds> cc <controller> <value>
//   <seconds> bend <0..16383>
// Blank lines and lines starting with '#' are skipped.
#include "testhost/HostedInstrument.h"

namespace tormeldrizzek::testhost
{
// Parses the script into events sorted by time; false with error naming the line on bad input.
bool parseMidiScript(const juce::String& text, double sampleRate, std::vector<TimedMidi>& events, juce::String& error);

// The demo phrase td-testhost renders by default: a short chord progression with a melody.
juce::String demoScript();
} // namespace tormeldrizzek::testhost
