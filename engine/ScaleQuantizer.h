#pragma once

#include <array>

// Forces MIDI notes onto one of fourteen scales. Entry k of a table is the pitch class that pitch
// class k moves to: scale tones map to themselves, every other pitch class to the nearest scale tone
// below it. Used by the audio thread only.
class ScaleQuantizer
{
public:
    static constexpr int numScales = 14;
    using Table = std::array<int, 12>;

    ScaleQuantizer();

    // The quantized MIDI note in 0...127. The note is clamped to 0...127 and the root to 0...11 first;
    // the root is added before the table lookup and subtracted after it.
    int quantize(int note, int root) const;

    int getSelectedScale() const { return selectedScale; }
    // Selects a scale by index; an index outside 0...13 leaves the selection unchanged.
    void setSelectedScale(int index);

private:
    std::array<Table, numScales> tables;
    int selectedScale = 0;
};
