// skin_names.h - the names the skinned controls read from a skin (components,
// states, properties and the items of each property), so that the debug log
// of a load can name a component, state, property or item that no control
// reads: a typo such as "backgound" or "presed" otherwise leaves the control
// with its default look and no word. Plain text work, no Win32 in it.
//
// A finding changes nothing in what loads: a skin may carry components of its
// own for the program to read (GetSkinProperty), and any component may be
// given to a control's skin function by name. So a component that no control
// reads by itself is reported once, as such, and its states, properties and
// items are checked against everything any control reads.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// The states a ButtonEx reads from its component, in the order of the public
// BUTTONEX_STATE_* numbers (normal 0 ... inbetween pressed 9): the control
// indexes this table by state, the built-in skins write their components'
// states in this order, and the name check suggests from it.
inline constexpr int buttonExStateCount = 10;
extern const wchar_t *const buttonExStateNames[buttonExStateCount];

class SkinNameCheck {
public:
    // The findings for one property of a document, in the order component,
    // state, property, items; names lower-cased as the loader stores them.
    // A component, or a state of a component, is reported at its first
    // property only. parseColour (text -> colour or -1) tells a first field
    // that names a file (whose text may hold a drive's ":") from an item.
    std::vector<std::wstring> check(const std::wstring &component, const std::wstring &state,
                                    const std::wstring &property, const std::wstring &value,
                                    int64_t (*parseColour)(const std::wstring &));

private:
    std::set<std::wstring, std::less<>> componentsSeen_;  // looked up by view: asked for every property
    std::set<std::pair<std::wstring, std::wstring>> statesSeen_;
};
