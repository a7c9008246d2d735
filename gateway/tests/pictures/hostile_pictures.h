#pragma once

#include <QByteArray>

namespace korvan::gateway::testing {

// Pictures an attacker sends: headers that claim far more pixels than the file holds or than a photo has,
// made byte by byte so that no encoder smooths them out.

// A PNG header that claims a picture of side × side pixels and carries almost none of them.
[[nodiscard]] QByteArray pngClaiming(quint32 side);

// A complete RGBA PNG of width × height black pixels, compressed as tightly as deflate allows (about a
// thousandth): 4 MB claim 32768² pixels, and decoding them all takes the decoder that long.
[[nodiscard]] QByteArray blackPng(quint32 width, quint32 height);

// A progressive JPEG of a few hundred bytes that claims width × height pixels of `components` channels: its
// decoder sets aside two bytes per pixel and channel before it finds the data missing.
[[nodiscard]] QByteArray progressiveJpegClaiming(quint16 width, quint16 height, int components = 1);

// A grey progressive JPEG of side × side pixels and `scans` scans of 90 bytes each: 20,000 of them make 1.8 MB that
// take its decoder minutes, as each scan passes over every block of the picture.
[[nodiscard]] QByteArray progressiveJpegRescanned(quint16 side, int scans);

// A grey progressive JPEG of side × side pixels with restarts, whose first scan's data holds a marker libjpeg drops
// there with what follows it up to the next marker, taken by a reader of lengths for a segment over `hidden` more
// scans: its decoder passes over the picture for each of them. Up to about 700 scans fit behind one marker.
[[nodiscard]] QByteArray progressiveJpegHidingScans(quint16 side, int hidden);

// A progressive JPEG as a phone's camera lays one out (colour at half resolution each way, ten scans) of
// width × height pixels, the data left out.
[[nodiscard]] QByteArray progressivePhotoJpeg(quint16 width, quint16 height);

} // namespace korvan::gateway::testing
