// Times a program from launch to its main window appearing on the X display, then closes
// that window the way a window manager's close button does and waits for the program to end.
//
//     kelvane_bench_until_mapped PROGRAM [ARGUMENT...]
//
// Prints the milliseconds from just before the program is started to the map of its first
// top-level window. The window is recognised by the process id its toolkit puts on it, so a
// window of any other client on the same display is never taken for it. Polling tools that
// look for the window every half second cannot resolve a start-up of a few hundred
// milliseconds; the map notification from the server can.

#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMapDeadline = std::chrono::seconds(60);
constexpr unsigned kCloseDeadlineSeconds = 60;

pid_t g_child = 0;

void KillChildOnAlarm(int)
{
    if (g_child > 0)
        kill(g_child, SIGKILL);
}

// The process id a toolkit wrote on the window, or 0 when there is none.
pid_t WindowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && items == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Waits for the child's first top-level window to be mapped; None when the child ended or
// the deadline passed first.
Window WaitForMappedWindow(Display* display, pid_t child)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const auto deadline = Clock::now() + kMapDeadline;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                WindowPid(display, event.xmap.window, pidAtom) == child)
                return event.xmap.window;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            g_child = 0;
            std::fprintf(stderr, "The program ended before it showed a window\n");
            return None;
        }
        // The timeout only bounds how late a child that dies without a window is noticed;
        // the map itself wakes the poll at once.
        poll(&connection, 1, 100);
    }
    std::fprintf(stderr, "No window within %lld seconds\n",
                 static_cast<long long>(kMapDeadline.count()));
    return None;
}

void AskToClose(Display* display, Window window)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XFlush(display);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "No X display: is DISPLAY set?\n");
        return 2;
    }
    // The program gets a connection of its own, not a copy of this one.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    // Top-level windows are children of the root: their maps are reported there.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    g_child = fork();
    if (g_child < 0) {
        std::perror("fork");
        return 2;
    }
    if (g_child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }

    const Window window = WaitForMappedWindow(display, g_child);
    const auto mapped = Clock::now();
    if (window == None) {
        if (g_child > 0) {
            kill(g_child, SIGKILL);
            waitpid(g_child, nullptr, 0);
        }
        return 1;
    }

    // A program that does not close when asked is stopped after the deadline, so the run
    // ends either way; its exit status then tells the caller.
    signal(SIGALRM, KillChildOnAlarm);
    alarm(kCloseDeadlineSeconds);
    AskToClose(display, window);
    int status = 0;
    waitpid(g_child, &status, 0);
    alarm(0);
    XCloseDisplay(display);

    std::printf("%.2f\n", std::chrono::duration<double, std::milli>(mapped - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "The program did not end cleanly after its window was closed\n");
        return 1;
    }
    return 0;
}
