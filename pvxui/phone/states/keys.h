// The characters with which the keypad server reports the keys that share an event.
#pragma once

namespace pvx::ui {

constexpr char key_up = 'u';
constexpr char key_down = 'd';
constexpr char key_left = 'l';
constexpr char key_right = 'r';
constexpr char key_enter = 'S';
constexpr char key_pound = '#';
constexpr char key_phonebook = 'P';

} // namespace pvx::ui
