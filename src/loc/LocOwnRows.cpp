// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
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
    // A phone with whose it is in its name ("Ana's Pixel", "Pixel de Ana"), as ProfileText::phoneOf makes it.
    {"{0} is connected", "{0} está conectado"},
    {"{0} was already backing up to this folder, so it carries on by itself. No need to scan.",
     "{0} ya se estaba respaldando en esta carpeta, así que continúa solo. No hace falta escanear."},
    {"This computer refused {0} {1} since {2}. Show the code and scan it with the phone.",
     "Esta computadora rechazó {0} {1} desde {2}. Muestra el código y escanéalo con el teléfono."},
    {"Pelorin Hub couldn't read {0}, so nothing you change is saved until it can be read. Check the file's permissions, then quit Pelorin Hub and open it again.",
     "Pelorin Hub no pudo leer {0}, así que nada de lo que cambies se guarda hasta que se pueda leer. Revisa los permisos del archivo y luego sal de Pelorin Hub y vuelve a abrirlo."},
    // Why the package manager could not check or install an update (its own
    // messages come in the language it was asked for).
    {"not connected to the system bus", "sin conexión con el bus del sistema"},
    {"the package manager opened no transaction", "el gestor de paquetes no abrió ninguna transacción"},
    {"the package manager went away", "el gestor de paquetes se cerró"},
    {"the package manager did not finish", "el gestor de paquetes no terminó"},
    {"the package manager stopped (exit {0})", "el gestor de paquetes se detuvo (código {0})"},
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
