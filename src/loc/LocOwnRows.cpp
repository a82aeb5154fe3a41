#include "LocTable.h"

namespace {

// Texts this program shows that the shared table does not hold, with their
// Spanish.
const LocRow kOwnRows[] = {
    {"Couldn't remove the profile.", "No se pudo quitar el perfil."},
    // The single-file forms of counted sentences that the shared table has only in the plural.
    {"1 backed-up file is damaged on the drive. The phone will send it again at its next backup.",
     "1 archivo respaldado está dañado en la unidad. El teléfono lo volverá a enviar en su próximo respaldo."},
    {"1 damaged file can't be repaired: it's no longer on the phone.",
     "1 archivo dañado no se puede reparar: ya no está en el teléfono."},
    {"1 photo or video", "1 foto o video"},
    {"Pelorin Hub couldn't read {0}, so nothing you change is saved until it can be read. Check the file's permissions, then quit Pelorin Hub and open it again.",
     "Pelorin Hub no pudo leer {0}, así que nada de lo que cambies se guarda hasta que se pueda leer. Revisa los permisos del archivo y luego sal de Pelorin Hub y vuelve a abrirlo."},
    // The main window's notice on a desktop without a tray host.
    {"This desktop shows no tray icon. Pelorin Hub keeps running after you close this window: open it again from "
     "your applications menu. To quit, click Quit Pelorin Hub.",
     "Este escritorio no muestra el ícono de la bandeja. Pelorin Hub sigue funcionando después de que cierres esta "
     "ventana: vuelve a abrirlo desde tu menú de aplicaciones. Para salir, haz clic en Salir de Pelorin Hub."},
    // The setup wizard's connect step with no verdict from the firewall, and
    // the address phones use.
    {"Pelorin Hub found nothing blocking incoming connections.",
     "Pelorin Hub no encontró nada que bloquee las conexiones entrantes."},
    {"Phones on this network will reach this computer at {0}.",
     "Los teléfonos de esta red llegarán a esta computadora en {0}."},
    // What a screen reader calls the pairing code and the fields for typing
    // the details in by hand.
    {"Pairing QR code", "Código QR de vinculación"},
    {"Address", "Dirección"},
    {"Access key", "Clave de acceso"},
};

} // namespace

std::span<const LocRow> LocTable::ownRows()
{
    return kOwnRows;
}
