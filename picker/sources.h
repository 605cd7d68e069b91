#pragma once
// Where the computer and printer lists of the picker come from. The picker
// asks a source once per dialog; tests give it their own.
#include <QStringList>
#include <memory>

#include "picker/zvadvdlg.h"

namespace ZVAdvDlg {

class ZVADVDLG_EXPORT IComputerSource {
public:
    virtual ~IComputerSource();
    // The names of the computers that can be chosen, each once.
    virtual QStringList Computers() = 0;
};

class ZVADVDLG_EXPORT IPrinterSource {
public:
    virtual ~IPrinterSource();
    // The display names of the printers that can be chosen, each once.
    virtual QStringList Printers() = 0;
};

// Computers announced on the local network through Avahi (mDNS/DNS-SD): the
// host names behind workstation, file-sharing and remote-login services. It
// waits at most timeoutMs for the answers; without a running Avahi daemon the
// list is empty.
ZVADVDLG_EXPORT std::unique_ptr<IComputerSource> MakeAvahiComputerSource(int timeoutMs = 2000);

// The printers CUPS knows (local queues and those it finds on the network), as
// "name" or "name/instance". Waits at most timeoutMs for network printers.
ZVADVDLG_EXPORT std::unique_ptr<IPrinterSource> MakeCupsPrinterSource(int timeoutMs = 2000);

}  // namespace ZVAdvDlg
