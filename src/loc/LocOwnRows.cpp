#include "LocTable.h"

namespace {

// Texts this program shows that the shared table does not hold, with their
// Spanish.
const LocRow kOwnRows[] = {
    {"Couldn't remove the profile.", "No se pudo quitar el perfil."},
    {"Pelorin Hub couldn't read {0}, so nothing you change is saved until it can be read. Check the file's permissions, then quit Pelorin Hub and open it again.",
     "Pelorin Hub no pudo leer {0}, así que nada de lo que cambies se guarda hasta que se pueda leer. Revisa los permisos del archivo y luego sal de Pelorin Hub y vuelve a abrirlo."},
};

} // namespace

std::span<const LocRow> LocTable::ownRows()
{
    return kOwnRows;
}
