#pragma once

#include <QtGlobal>

#include <chrono>

namespace korvan::pictures {

// A photo's plausible size, read from its header before any pixel: a picture that claims more is never decoded.
inline constexpr qint64 kMaxPixels = 100'000'000;
inline constexpr int kMaxSide = 20'000;

// Each scan of a progressive JPEG passes over every block of the picture, however few bytes it takes: a file of
// thousands of tiny scans holds its decoder for minutes. Encoders write about ten.
inline constexpr int kMaxJpegScans = 100;

// A progressive JPEG's decoder keeps every coefficient of the picture, two bytes per pixel and channel, before it
// decodes any: a phone's 50-megapixel photo, its colour at half resolution, needs 150 MB of them. A JPEG that
// would need more is refused before its decoder sets any aside. In megabytes of a million bytes, as libjpeg
// counts them.
inline constexpr int kJpegWorkingMegabytes = 160;

// How long one picture may take to decode; a decoder still reading then gets no more bytes.
inline constexpr std::chrono::milliseconds kDecodeBudget{5000};

// Makes libjpeg refuse to set aside more than kJpegWorkingMegabytes for any one picture of this process, whoever
// decodes it. libjpeg reads the limit from the environment: called before other threads run.
void limitJpegWorkingMemory();

} // namespace korvan::pictures
