#include "LocTable.h"

namespace {

// Texts this program shows that the shared table does not hold, with their
// Spanish.
const LocRow kOwnRows[] = {
    {"Couldn't remove the profile.", "No se pudo quitar el perfil."},
};

} // namespace

std::span<const LocRow> LocTable::ownRows()
{
    return kOwnRows;
}
