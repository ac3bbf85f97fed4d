// Reading the console model back in tests.
#pragma once

#include <string>

// The characters of a row from `column`, `width` cells long.
std::string screen_text(int column, int row, int width);
// The whole status line with trailing blanks removed.
std::string status_line();
// The info panel row (0..9) with trailing blanks removed.
std::string info_line(int index);
// One cell of the model (1-based column and row): its character, its text
// colour (0..15, plus BLINK) and its background (0..7).
char console_char_at(int column, int row);
int console_text_colour_at(int column, int row);
int console_background_at(int column, int row);
// Blanks the model and puts it in its power-on state.
void fresh_console();
