#include "picker/sources.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <cups/cups.h>

#include <QElapsedTimer>
#include <QString>
#include <algorithm>

namespace ZVAdvDlg {

IComputerSource::~IComputerSource() = default;
IPrinterSource::~IPrinterSource() = default;

namespace {

// Services a computer announces when it offers itself on the local network.
constexpr const char* kHostServices[] = {"_workstation._tcp", "_smb._tcp", "_ssh._tcp", "_sftp-ssh._tcp",
                                         "_device-info._tcp"};

struct AvahiLookup {
    AvahiSimplePoll* poll = nullptr;
    AvahiClient* client = nullptr;
    int browsersBusy = 0;   // browsers that have not reported "all for now"
    int resolversBusy = 0;  // resolvers still waiting for their answer
    QStringList hosts;
};

void ResolveCallback(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                     const char*, const char*, const char*, const char* hostName, const AvahiAddress*,
                     uint16_t, AvahiStringList*, AvahiLookupResultFlags flags, void* userdata) {
    auto* lookup = static_cast<AvahiLookup*>(userdata);
    if (event == AVAHI_RESOLVER_FOUND && hostName && !(flags & AVAHI_LOOKUP_RESULT_LOCAL)) {
        const QString name = QString::fromUtf8(hostName);
        if (!name.isEmpty() && !lookup->hosts.contains(name, Qt::CaseInsensitive)) lookup->hosts << name;
    }
    --lookup->resolversBusy;
    avahi_service_resolver_free(r);
}

void BrowseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                    AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                    AvahiLookupResultFlags, void* userdata) {
    auto* lookup = static_cast<AvahiLookup*>(userdata);
    switch (event) {
        case AVAHI_BROWSER_NEW:
            if (avahi_service_resolver_new(lookup->client, interface, protocol, name, type, domain,
                                           AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), ResolveCallback, lookup))
                ++lookup->resolversBusy;
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_FAILURE:
            --lookup->browsersBusy;
            break;
        default:
            break;
    }
}

void ClientCallback(AvahiClient*, AvahiClientState, void*) {}

class AvahiComputerSource : public IComputerSource {
public:
    explicit AvahiComputerSource(int timeoutMs) : timeoutMs_(timeoutMs) {}

    QStringList Computers() override {
        AvahiLookup lookup;
        lookup.poll = avahi_simple_poll_new();
        if (!lookup.poll) return {};
        int error = 0;
        lookup.client = avahi_client_new(avahi_simple_poll_get(lookup.poll), AvahiClientFlags(0),
                                         ClientCallback, nullptr, &error);
        if (lookup.client) {
            std::vector<AvahiServiceBrowser*> browsers;
            for (const char* type : kHostServices) {
                if (AvahiServiceBrowser* b =
                        avahi_service_browser_new(lookup.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type,
                                                  nullptr, AvahiLookupFlags(0), BrowseCallback, &lookup)) {
                    browsers.push_back(b);
                    ++lookup.browsersBusy;
                }
            }
            QElapsedTimer clock;
            clock.start();
            while ((lookup.browsersBusy > 0 || lookup.resolversBusy > 0) && clock.elapsed() < timeoutMs_) {
                if (avahi_simple_poll_iterate(lookup.poll, 50) != 0) break;
            }
            for (AvahiServiceBrowser* b : browsers) avahi_service_browser_free(b);
            // Freeing the client also frees resolvers that never answered.
            avahi_client_free(lookup.client);
        }
        avahi_simple_poll_free(lookup.poll);
        std::sort(lookup.hosts.begin(), lookup.hosts.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return lookup.hosts;
    }

private:
    int timeoutMs_;
};

int AddPrinter(void* userdata, unsigned flags, cups_dest_t* dest) {
    auto* names = static_cast<QStringList*>(userdata);
    if (!(flags & CUPS_DEST_FLAGS_REMOVED) && dest && dest->name) {
        QString name = QString::fromUtf8(dest->name);
        if (dest->instance) name += '/' + QString::fromUtf8(dest->instance);
        if (!names->contains(name)) names->append(name);
    }
    return 1;  // go on
}

class CupsPrinterSource : public IPrinterSource {
public:
    explicit CupsPrinterSource(int timeoutMs) : timeoutMs_(timeoutMs) {}

    QStringList Printers() override {
        QStringList names;
        cupsEnumDests(CUPS_DEST_FLAGS_NONE, timeoutMs_, nullptr, 0, 0, AddPrinter, &names);
        names.sort(Qt::CaseInsensitive);
        return names;
    }

private:
    int timeoutMs_;
};

}  // namespace

std::unique_ptr<IComputerSource> MakeAvahiComputerSource(int timeoutMs) {
    return std::make_unique<AvahiComputerSource>(timeoutMs);
}

std::unique_ptr<IPrinterSource> MakeCupsPrinterSource(int timeoutMs) {
    return std::make_unique<CupsPrinterSource>(timeoutMs);
}

}  // namespace ZVAdvDlg
