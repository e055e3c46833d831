// The reader of the customer tablet's messages, in either kind of shop. It
// must never crash, hang or throw, and what it hands on must hold together:
// a count is a whole number in range, a benefit list is never empty nor
// longer than a use may be, and a request read whole is of a kind that
// carries what it needs.
#include "tablet/TabletRequest.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool wholeCount(const QString& count)
{
    bool ok = false;
    const qlonglong n = count.toLongLong(&ok);
    return ok && n >= 0 && n <= 999999999 && QString::number(n) == count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool pointShop : { false, true }) {
        const TabletRequest r = readTabletMessage(message, pointShop);
        if (r.count)
            check(wholeCount(*r.count));
        if (r.benefits) {
            check(!pointShop && r.kind == TabletRequest::Kind::Use);
            check(r.benefits->size() <= 100);
            check(!r.benefits->isEmpty() || !r.error.isEmpty());
            for (const TBenefitList& b : *r.benefits)
                check(wholeCount(b.count));
        }
        if (r.error.isEmpty()
            && (r.kind == TabletRequest::Kind::Save || r.kind == TabletRequest::Kind::Use)) {
            check(r.phone.has_value());
            check(pointShop || r.kind == TabletRequest::Kind::Save ? r.count.has_value()
                                                                   : r.benefits.has_value());
        }
    }
    return 0;
}
