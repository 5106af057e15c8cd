// The menu reader's only exception: a code 0 to 6 that the loader turns into
// invalid reason 9 + code and the database reader into a dropped version.
#pragma once

enum EMenuError {
    MENU_ERROR_FORMAT = 0,
    MENU_ERROR_DUPLICATE_NAME = 1,
    MENU_ERROR_STRING_INDEX = 2,
    MENU_ERROR_CYCLE = 3,
    MENU_ERROR_INVALID_MENU = 4,
    MENU_ERROR_RADIO_TWO_CHECKED = 5,
    MENU_ERROR_RADIO_NONE_CHECKED = 6,
};

class CMenuException {
public:
    explicit CMenuException(int code) : code(code) {}
    int code;
};
