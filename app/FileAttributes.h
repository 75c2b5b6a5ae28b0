#pragma once
// The provider of destination, flags and auto-execute choice for files being
// added: a dialog the user fills in, or the fixed default used for scanners
// and printers.

#include "model/Project.h"

#include <string>

namespace app {

class IFileAttributes {
public:
    virtual ~IFileAttributes() = default;
    virtual bool IsAutoExecute() const = 0;
    virtual std::uint32_t GetFlags() const = 0;
    virtual std::u16string GetDestination() const = 0;
};

class DefaultFileAttributes final : public IFileAttributes {
public:
    bool IsAutoExecute() const override { return false; }
    std::uint32_t GetFlags() const override { return model::FL_FORCE_COPY; }
    std::u16string GetDestination() const override { return u"\\temp\\"; }
};

} // namespace app
