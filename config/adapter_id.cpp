/*
 * Collects the link-layer address of each network interface and turns the set into one identifier.
 * linkLayerAddresses copies each packet-family address into a fixed eight-byte array. macDerivedId
 * formats the non-zero addresses, sorts them so that interface order does not matter, and hashes
 * the joined text.
 */
#include "config/adapter_id.h"

#include <ifaddrs.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

#include "utility/md5.h"

std::vector<HardwareAddress> linkLayerAddresses() {
    std::vector<HardwareAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
        HardwareAddress address{};
        // sll_halen is capped at the array size, and bytes past it stay zero, so a six-byte
        // address fills the first six of the eight bytes.
        std::copy_n(link->sll_addr, std::min<size_t>(link->sll_halen, address.size()), address.begin());
        addresses.push_back(address);
    }
    freeifaddrs(list);
    return addresses;
}

std::string macDerivedId(const std::vector<HardwareAddress>& addresses) {
    std::vector<std::string> texts;
    for (const HardwareAddress& address : addresses) {
        // The zero test covers all eight bytes, while the text below uses only the first six.
        // Duplicate addresses are kept and counted.
        if (std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; }))
            continue;
        char text[13];
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2],
                      address[3], address[4], address[5]);
        texts.push_back(text);
    }
    if (texts.empty())
        return {};
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (const std::string& text : texts) {
        if (!joined.empty())
            joined += '|';
        joined += text;
    }
    std::string id = utility::md5Hex(joined);
    if (texts.size() > 1) {
        char count[20];
        // Example: three addresses put "3-" before the 32 hex digits, and seventeen put "11-".
        std::snprintf(count, sizeof count, "%zx-", texts.size());
        id = count + id;
    }
    return id;
}
