#pragma once

// Which of the holder's two PINs an operation or a page concerns. PIN1 guards the
// authentication and ciphering keys, PIN2 the signature key; card reading finds the slot of
// each one's application (see CardApplications.h).
enum class PinKind
{
    Pin1,
    Pin2
};

// The pages, the menus and the windows' constructors speak of PIN2 as a flag.
constexpr PinKind PinKindFromFlag(bool isPin2)
{
    return isPin2 ? PinKind::Pin2 : PinKind::Pin1;
}
