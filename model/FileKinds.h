#pragma once
// What a file is and whether it runs on the device: the kind of a file name,
// the user's per-kind auto-execute defaults, the execution types and default
// command formats of the file properties view, and the fixed facts about the
// four optional script kinds.

#include "model/Project.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace model {

// A text of the program's string table: its number and its text.
struct StringText {
    unsigned id = 0;          // 0: a text of the dialog itself, not in the string table
    std::u16string_view text; // empty when there is none
};

// The kind of a device file name (extension compared without case).
std::uint8_t KindOfFileName(std::u16string_view fileName);

// ---- auto-execute defaults ("AutoExecute" setting) --------------------------

struct AutoExecuteKind {
    std::uint8_t bit;
    std::uint8_t kind;
    std::u16string_view checkBoxText; // Options sheet
};
// The eight runnable kinds in bit order.
std::span<const AutoExecuteKind> AutoExecuteKinds();

// The kind's bit in the "AutoExecute" setting, or 0 for kinds that never run
// by default (KIND_OTHER, KIND_DEVICE_CONFIG, KIND_APK, scripts).
std::uint8_t AutoExecuteBit(std::uint8_t kind);

// Sets or clears FL_AUTO_EXECUTE of a new entry: for a kind with a bit, set
// when `requested` and the bit is on in `autoExecuteBits`, cleared otherwise;
// kinds without a bit keep their flags.
void ApplyAutoExecuteDefault(FILELIST& entry, bool requested, unsigned autoExecuteBits);

// ---- execution types of the file properties view ----------------------------

enum : int {
    EXEC_PROGRAM = 0, // exe, cmd, bat
    EXEC_CAB = 1,
    EXEC_REGISTRY = 2,
    EXEC_UPGRADE = 3, // upg, bin
    EXEC_EXM = 4,
    EXEC_XML = 5,
    EXEC_LNK = 6,
    EXEC_OTHER = 7,
};

// The placeholder of a command format that stands for the entry's device path.
inline constexpr std::u16string_view kFilePlaceholder = u"%file%";
// `format` with every kFilePlaceholder (exact case) replaced by `replacement`.
std::u16string FillFilePlaceholder(std::u16string_view format, std::u16string_view replacement);

// By the extension of the source path's file name, compared without case.
int ExecutionTypeOf(std::u16string_view sourcePath);
// Label of the view's auto-execute check box for the type.
StringText ExecutionCheckBoxLabel(int executionType);
// The command format the view offers for the entry (its Params when reset).
std::u16string DefaultCommandFormat(int executionType, const FILELIST& entry);

// ---- script kinds -----------------------------------------------------------

// "prei.cmd", "main.cmd", "posti.cmd", "preu.cmd", "unins.cmd", "postu.cmd";
// "Unk.cmd" for any other kind.
std::u16string_view ScriptFileName(std::uint8_t kind);
// Display name of an optional script kind; empty for every other kind.
StringText ScriptDisplayName(std::uint8_t kind);
// 1 Pre-Install, 2 Post-Install, 4 Pre-UnInstall, 8 Post-Uninstall, else 0.
std::uint8_t ScriptPresenceBit(std::uint8_t kind);
// The four optional script kinds in the order the Add Script dialog lists them.
std::array<std::uint8_t, 4> ScriptKindsInDialogOrder();

} // namespace model
