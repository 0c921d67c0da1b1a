// Message maps: static tables that bind window messages and commands to member functions.
//
// A class with a map defines an array of entries and a MessageMap that names its base
// class's map; lookups walk from the class's own entries to its bases'. Entries are made
// with CommandEntry<id, &Class::OnSomething>() and MessageEntry<WM_..., &Class::OnMessage>(),
// which check the handler's signature at compile time.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstddef>

class CCmdTarget;

// Calls one handler on `target`, with the message's parameters cracked for it.
using MessageHandler = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;    // WM_COMMAND for a command entry
    UINT commandId;  // the command of a WM_COMMAND entry; 0 otherwise
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* base;  // null for the root
    const MessageMapEntry* entries;
    std::size_t count;

    // The first entry for `message` (and, for WM_COMMAND, `commandId`), own entries
    // first, then the bases'; null when none.
    const MessageMapEntry* Find(UINT message, UINT commandId) const;
};

namespace message_map_detail {

template <class Member>
struct MemberOf;
template <class Class, class Result, class... Args>
struct MemberOf<Result (Class::*)(Args...)> {
    using type = Class;
};

template <auto Handler>
using HandlerClass = typename MemberOf<decltype(Handler)>::type;

// How each window message that a map can bind reaches its handler. Only the messages
// that the program's maps use are here.
template <UINT Message>
struct Cracker;

template <>
struct Cracker<WM_PAINT> {  // void OnPaint()
    template <class T, auto Handler>
    static LRESULT Call(T& target, WPARAM, LPARAM) {
        (target.*Handler)();
        return 0;
    }
};

template <>
struct Cracker<WM_QUERYDRAGICON> {  // HCURSOR OnQueryDragIcon()
    template <class T, auto Handler>
    static LRESULT Call(T& target, WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>(static_cast<HCURSOR>((target.*Handler)()));
    }
};

template <>
struct Cracker<WM_SIZE> {  // void OnSize(UINT nType, int cx, int cy)
    template <class T, auto Handler>
    static LRESULT Call(T& target, WPARAM wParam, LPARAM lParam) {
        (target.*Handler)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
};

template <>
struct Cracker<WM_SHOWWINDOW> {  // void OnShowWindow(BOOL bShow, UINT nStatus)
    template <class T, auto Handler>
    static LRESULT Call(T& target, WPARAM wParam, LPARAM lParam) {
        (target.*Handler)(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return 0;
    }
};

template <>
struct Cracker<WM_DROPFILES> {  // void OnDropFiles(HDROP drop)
    template <class T, auto Handler>
    static LRESULT Call(T& target, WPARAM wParam, LPARAM) {
        (target.*Handler)(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
};

}  // namespace message_map_detail

// A command entry: void Handler().
template <UINT Id, auto Handler>
constexpr MessageMapEntry CommandEntry() {
    using T = message_map_detail::HandlerClass<Handler>;
    return {WM_COMMAND, Id, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T&>(target).*Handler)();
                return 0;
            }};
}

// A window message entry, cracked as Cracker<Message> says.
template <UINT Message, auto Handler>
constexpr MessageMapEntry MessageEntry() {
    using T = message_map_detail::HandlerClass<Handler>;
    return {Message, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam) -> LRESULT {
                return message_map_detail::Cracker<Message>::template Call<T, Handler>(
                    static_cast<T&>(target), wParam, lParam);
            }};
}
