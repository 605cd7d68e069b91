// Another X client for the clipboard tests: it leaves the clipboard and the
// selection with no owner, or owns both offering only the targets it is
// given, as a program that has just taken the clipboard, or one that copies
// what no text box takes, would.
//
//   zvtest_selection_owner release           nothing owns CLIPBOARD and PRIMARY afterwards
//   zvtest_selection_owner offer [TARGET...] owns both, lists these targets when asked
//                                            for TARGETS (none: an empty list) and gives
//                                            "pasted" as each, prints "owning" once it
//                                            owns them, and serves until its standard
//                                            input closes
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "zvtest_selection_owner: %s\n", what);
    return 1;
}

// Answers one request: the list of targets, or "pasted" as a target it
// offers; anything else is refused, as the protocol says.
void Answer(Display* dpy, const XSelectionRequestEvent& req, Atom targets, const std::vector<Atom>& offered) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = dpy;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = None;
    const Atom property = req.property != None ? req.property : req.target;
    if (req.target == targets) {
        XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()),
                        static_cast<int>(offered.size()));
        reply.property = property;
    } else {
        for (const Atom a : offered) {
            if (a != req.target) continue;
            static const char kBytes[] = "pasted";
            XChangeProperty(dpy, req.requestor, property, a, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(kBytes), sizeof kBytes - 1);
            reply.property = property;
        }
    }
    XSendEvent(dpy, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "release") != 0 && std::strcmp(argv[1], "offer") != 0))
        return Fail("usage: zvtest_selection_owner release | offer [TARGET...]");
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return Fail("cannot open the display");
    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom selections[] = {XInternAtom(dpy, "CLIPBOARD", False), XA_PRIMARY};
    const Atom targets = XInternAtom(dpy, "TARGETS", False);
    for (const Atom s : selections) XSetSelectionOwner(dpy, s, win, CurrentTime);
    XSync(dpy, False);
    for (const Atom s : selections)
        if (XGetSelectionOwner(dpy, s) != win) return Fail("cannot take the selections");

    if (std::strcmp(argv[1], "release") == 0) {
        // Taken first, so whoever owned them (the test program itself) has
        // let go; then given up, as by a program that quits.
        for (const Atom s : selections) XSetSelectionOwner(dpy, s, None, CurrentTime);
        XSync(dpy, False);
        for (const Atom s : selections)
            if (XGetSelectionOwner(dpy, s) != None) return Fail("the selections kept an owner");
        XCloseDisplay(dpy);
        return 0;
    }

    std::vector<Atom> offered;
    for (int i = 2; i < argc; ++i) offered.push_back(XInternAtom(dpy, argv[i], False));
    std::printf("owning\n");
    std::fflush(stdout);
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == SelectionRequest) Answer(dpy, e.xselectionrequest, targets, offered);
        }
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) {
            char c;
            if (::read(0, &c, 1) <= 0) break;  // the test is done with it
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
    XCloseDisplay(dpy);
    return 0;
}
