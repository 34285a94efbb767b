#pragma once

namespace tormeldrizzek
{

// Worker thread: whether `samples` sound as a telephone line passes them, cut sharply at both ends
// of its band (300 to 3400 Hz): under 1 % of their energy below 250 Hz, under 10^-5 above 3.6 kHz,
// over 30 % below 1 kHz (a voice's lower harmonics) and over 10^-3 between 1 kHz and 3.6 kHz (its
// formants: a lone sine is no voice through a line). Through a gentle filter's skirt a higher
// voice's partials just above the band's edge pass for a fundamental; a full-band recording, even
// one kept at 8 kHz, holds its breath and fricatives above the line's band. False where the rate
// leaves no room above 3.6 kHz to tell, or the signal is shorter than one stretch looked at (about
// 0.13 s).
bool soundsThroughATelephone(const float* samples, int count, double sampleRate);

} // namespace tormeldrizzek
