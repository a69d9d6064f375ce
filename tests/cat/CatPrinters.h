#pragma once
// Readable test failures for the CAT value types.

#include "cat/CatCommand.h"
#include "cat/FieldParser.h"

#include <ostream>

namespace qm {

inline void PrintTo(const CommanderField& field, std::ostream* out)
{
    *out << '(' << field.name.toStdString() << ", \"" << field.value.toStdString() << "\")";
}

inline void PrintTo(const CatCommand& command, std::ostream* out)
{
    *out << '(' << command.name.toStdString() << ", \"" << command.parameters.toStdString() << "\")";
}

} // namespace qm
