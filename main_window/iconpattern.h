#pragma once

// The icon's dot pattern, written only here: windowicon.cpp draws it into
// the window icon and scripts/make-icons.py reads this file to draw the
// installed icons, so the title bar and the desktop show one picture. After
// a change here, run scripts/make-icons.py; the tests compare both.
//
// The script reads the numbers straight from the text below: keep each
// colour as {r, g, b} and each dot as {left, top}.

namespace quorvex::iconpattern {

// The icon's grid; the dots' places are in its pixels.
constexpr int grid = 32;
// A dot is a square this many grid pixels across.
constexpr int dot = 2;

// A fixed scatter, so the icon looks the same every time: red dots inside
// the black circle, green ones in the white corners outside it.
constexpr int insideColour[3] = {255, 0, 0};
constexpr int inside[][2] = {{9, 12},  {15, 7},  {21, 10}, {12, 19}, {18, 15},
                             {24, 18}, {10, 25}, {16, 23}, {22, 25}, {14, 13}};
constexpr int cornerColour[3] = {0, 128, 0};
constexpr int corners[][2] = {{2, 2},  {5, 1},  {1, 5},  {29, 2},  {26, 1},  {30, 5},
                              {2, 29}, {1, 26}, {5, 30}, {29, 29}, {30, 26}, {26, 30}};

} // namespace quorvex::iconpattern
