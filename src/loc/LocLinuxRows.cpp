// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocTable.h"

namespace {

// Texts of the shared table that name the Mac ("this Mac", Finder, the menu
// bar, the Dock, System Settings, Privacy & Security, macOS, the Mac
// firewall), each with the platform-neutral text this program shows in its
// place and that text's Spanish. Where the table already holds the neutral
// twin, the Spanish column is nullptr and the existing row serves. Every other
// text of the table is shown as written.
const LocLinuxRow kLinuxRows[] = {
    {"Another copy is running from {0}. Use that one, or quit it from its menu bar icon and open this one again.",
     "Another copy is running from {0}. Use that one, or quit it from its tray icon and open this one again.",
     "Ya hay otra copia abierta desde {0}. Usa esa, o ciérrala desde su ícono en la bandeja y vuelve a abrir esta."},
    {"Another copy is running. Use that one, or quit it from its menu bar icon and open this one again.",
     "Another copy is running. Use that one, or quit it from its tray icon and open this one again.",
     "Ya hay otra copia abierta. Usa esa, o ciérrala desde su ícono en la bandeja y vuelve a abrir esta."},
    {"Automatic uses this Mac's language. Pelorin Hub restarts to change it.",
     "Automatic uses this computer's language. Pelorin Hub restarts to change it.",
     nullptr},
    {"Back up your phone's photos and videos on this Mac, over your home Wi-Fi. No cloud, no account, no subscription.",
     "Back up your phone's photos and videos on this computer, over your home Wi-Fi. No cloud, no account, no subscription.",
     nullptr},
    {"If macOS asks whether Pelorin Hub may accept incoming network connections, click Allow.",
     "If your firewall asks whether Pelorin Hub may accept incoming network connections, click Allow.",
     "Si tu firewall pregunta si Pelorin Hub puede aceptar conexiones de red entrantes, haz clic en Permitir."},
    {"In Privacy & Security, click Local Network, then turn on Pelorin Hub.",
     "In your network settings, allow Pelorin Hub to use the local network.",
     "En la configuración de red, permite que Pelorin Hub use la red local."},
    {"Keep this Mac awake while it's plugged in",
     "Keep this computer awake while it's plugged in",
     nullptr},
    {"Local Network access is off for Pelorin Hub, so if this Mac is off for a few days or your router is reset, your phone won't be able to find it again by itself.",
     "Local Network access is off for Pelorin Hub, so if this computer is off for a few days or your router is reset, your phone won't be able to find it again by itself.",
     "El acceso a la red local está desactivado para Pelorin Hub, así que si esta computadora se apaga unos días o se reinicia tu router, tu teléfono no podrá volver a encontrarla por sí solo."},
    {"Local Network access is on for Pelorin Hub, so your phone can find this Mac whenever its address changes.",
     "Local Network access is on for Pelorin Hub, so your phone can find this computer whenever its address changes.",
     "El acceso a la red local está activado para Pelorin Hub, así que tu teléfono puede encontrar esta computadora cada vez que cambie su dirección."},
    {"MAC FIREWALL",
     "FIREWALL",
     "FIREWALL"},
    {"Mac firewall",
     "Firewall",
     "Firewall"},
    {"Open Privacy & Security",
     "Open Network Settings",
     nullptr},
    {"Open in Finder",
     "Open in the file manager",
     "Abrir en el administrador de archivos"},
    {"Open the folder in Finder",
     "Open the folder in the file manager",
     "Abrir la carpeta en el administrador de archivos"},
    {"Recommended. When you log in to this Mac, Pelorin Hub starts in the menu bar so your phone can keep backing up. Closing this window doesn't stop Pelorin Hub. To quit click its icon in the menu bar and choose Quit Pelorin Hub.",
     "Recommended. When you log in to this computer, Pelorin Hub starts in the tray so your phone can keep backing up. Closing this window doesn't stop Pelorin Hub. To quit click its tray icon and choose Quit Pelorin Hub.",
     "Recomendado. Cuando inicies sesión en esta computadora, Pelorin Hub se abre en la bandeja para que tu teléfono pueda seguir respaldándose. Cerrar esta ventana no detiene Pelorin Hub. Para salir, haz clic en su ícono en la bandeja y elige Salir de Pelorin Hub."},
    {"Pelorin Hub keeps running after you close this window, in the Dock and the menu bar, and receives photos whenever your phone is on this network.",
     "Pelorin Hub keeps running after you close this window, in the tray, and receives photos whenever your phone is on this network.",
     "Pelorin Hub sigue funcionando después de que cierres esta ventana, en la bandeja, y recibe fotos cada vez que tu teléfono está en esta red."},
    {"The Mac's firewall is blocking Pelorin Hub, so your phone can't reach this Mac. In System Settings, open Network, then Firewall, click Options, and set Pelorin Hub to Allow incoming connections.",
     "The firewall is blocking Pelorin Hub, so your phone can't reach this computer. In your firewall settings, allow incoming TCP connections on port {0}.",
     "El firewall está bloqueando Pelorin Hub, así que tu teléfono no puede llegar a esta computadora. En la configuración de tu firewall, permite las conexiones TCP entrantes en el puerto {0}."},
    {"The Mac's firewall is off, so your phone can reach this Mac.",
     "The firewall is off, so your phone can reach this computer.",
     "El firewall está desactivado, así que tu teléfono puede llegar a esta computadora."},
    {"The Mac's firewall is on and lets Pelorin Hub through.",
     "The firewall is on and lets Pelorin Hub through.",
     "El firewall está activado y deja pasar a Pelorin Hub."},
    {"The Mac's firewall is set to block all incoming connections, so your phone can't reach this Mac. In System Settings, open Network, then Firewall, click Options, and turn off “Block all incoming connections”.",
     "The firewall is set to block all incoming connections, so your phone can't reach this computer. In your firewall settings, stop blocking all incoming connections.",
     "El firewall está configurado para bloquear todas las conexiones entrantes, así que tu teléfono no puede llegar a esta computadora. En la configuración de tu firewall, deja de bloquear todas las conexiones entrantes."},
    {"The backup service on this computer is stopped, so phones can't back up. Start it again from the menu bar.",
     "The backup service on this computer is stopped, so phones can't back up. Start it again from the tray icon.",
     "El servicio de respaldo de esta computadora está detenido, así que los teléfonos no pueden respaldarse. Vuelve a iniciarlo desde el ícono de la bandeja."},
    {"This Mac",
     "This computer",
     nullptr},
    {"Your phone, home Wi-Fi, this Mac",
     "Your phone, home Wi-Fi, this computer",
     nullptr},
    // The firewall is on but its rules for the port can't be read without a
    // password (src/checks/Firewall.cpp): no firewall on Linux asks.
    {"If macOS asks whether Pelorin Hub may accept incoming network connections, click Allow.",
     "The firewall is on, and Pelorin Hub can't see whether it lets phones in. If your phone can't connect, allow incoming TCP connections on port {0}.",
     "El firewall está activado y Pelorin Hub no puede ver si deja entrar a los teléfonos. Si tu teléfono no puede conectarse, permite las conexiones TCP entrantes en el puerto {0}."},
};

} // namespace

// LocTable::es() takes only the text and es columns of these rows, keyed by text, and skips rows
// whose es is nullptr; the mac column goes into no lookup, so passing a mac text to t() finds only
// whatever the shared rows hold for it.
std::span<const LocLinuxRow> LocTable::linuxRows()
{
    // The span covers every element of kLinuxRows, its length taken from the array. The
    // firewall-blocking text and the last text carry a {0} for a port that their Mac text lacks,
    // so code showing them must supply the port through tf() or fill().
    return kLinuxRows;
}
