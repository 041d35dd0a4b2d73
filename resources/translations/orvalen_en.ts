<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Über Panorama</source>
        <translation>About Panorama</translation>
    </message>
</context>
<context>
    <name>DocManager</name>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>Unbenannt</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Fehler beim Öffnen des Dokuments.</source>
        <translation>Failed to open the document.</translation>
    </message>
</context>
<context>
    <name>LensDialog</name>
    <message>
        <source>Objektive</source>
        <translation>Lenses</translation>
    </message>
    <message>
        <source>eine Kamera, die sich nicht nennt</source>
        <translation>a camera that does not name itself</translation>
    </message>
    <message>
        <source>Wie die Bilder der beiden Objektive von %1 zusammengefügt werden. Die Werte gelten für alle Aufnahmen dieser Kamera.</source>
        <translation>How the pictures of the two lenses of %1 are joined. The values hold for everything this camera records.</translation>
    </message>
    <message>
        <source>&amp;Bildwinkel:</source>
        <translation>&amp;Field of view:</translation>
    </message>
    <message>
        <source>Naht &amp;gieren:</source>
        <translation>Seam &amp;yaw:</translation>
    </message>
    <message>
        <source>Naht &amp;nicken:</source>
        <translation>Seam &amp;pitch:</translation>
    </message>
    <message>
        <source>Naht &amp;rollen:</source>
        <translation>Seam &amp;roll:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Wie gefunden</source>
        <translation>&amp;As Found</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Ö&amp;ffnen</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Nächstes Panorama</source>
        <translation>&amp;Next Panorama</translation>
    </message>
    <message>
        <source>&amp;Vorheriges Panorama</source>
        <translation>&amp;Previous Panorama</translation>
    </message>
    <message>
        <source>Ansicht speichern &amp;unter …</source>
        <translation>Save View &amp;As …</translation>
    </message>
    <message>
        <source>Letzte Datei</source>
        <translation>Recent File</translation>
    </message>
    <message>
        <source>B&amp;eenden</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>&amp;Ansicht</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Projektion</source>
        <translation>&amp;Projection</translation>
    </message>
    <message>
        <source>&amp;Geradlinig</source>
        <translation>&amp;Rectilinear</translation>
    </message>
    <message>
        <source>&amp;Stereografisch</source>
        <translation>&amp;Stereographic</translation>
    </message>
    <message>
        <source>&amp;Pannini</source>
        <translation>&amp;Pannini</translation>
    </message>
    <message>
        <source>Fischauge (&amp;flächentreu)</source>
        <translation>Fisheye (&amp;equisolid)</translation>
    </message>
    <message>
        <source>Fischauge (&amp;abstandstreu)</source>
        <translation>Fisheye (equi&amp;distant)</translation>
    </message>
    <message>
        <source>Au&amp;tomatisch</source>
        <translation>&amp;Automatic</translation>
    </message>
    <message>
        <source>&amp;Kleiner Planet</source>
        <translation>&amp;Little Planet</translation>
    </message>
    <message>
        <source>Automatisch &amp;drehen</source>
        <translation>&amp;Turn by Itself</translation>
    </message>
    <message>
        <source>O&amp;bjektive …</source>
        <translation>Len&amp;ses …</translation>
    </message>
    <message>
        <source>&amp;Video</source>
        <translation>V&amp;ideo</translation>
    </message>
    <message>
        <source>&amp;Abspielen/Anhalten</source>
        <translation>&amp;Play/Pause</translation>
    </message>
    <message>
        <source>5 s &amp;zurück</source>
        <translation>5 s &amp;Back</translation>
    </message>
    <message>
        <source>5 s &amp;vor</source>
        <translation>5 s &amp;Forward</translation>
    </message>
    <message>
        <source>&amp;Wiederholen</source>
        <translation>&amp;Loop</translation>
    </message>
    <message>
        <source>Ansicht k&amp;opieren</source>
        <translation>&amp;Copy View</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Über Panorama...</source>
        <translation>&amp;About Panorama...</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>Tessaly CAD Panorama

Tessaly Panorama
Tessaly CAD Panorama Dateien (*.orvp;*.orvp2)
.orvp;.orvp2
TessalyCAD.Orvalen.Document
TessalyCAD.Orvalen.Document</source>
        <translation>Tessaly CAD Panorama

Tessaly Panorama
Tessaly CAD Panorama files (*.orvp;*.orvp2)
.orvp;.orvp2
TessalyCAD.Orvalen.Document
TessalyCAD.Orvalen.Document</translation>
    </message>
    <message>
        <source>Bei der Initialisierung von OpenGL ist ein Fehler aufgetreten!
%s ungültig.</source>
        <translation>An error occurred while initialising OpenGL!
%s is not valid.</translation>
    </message>
    <message>
        <source>Bei der Initialisierung von GDI+ ist ein Fehler aufgetreten!</source>
        <translation>An error occurred while initialising GDI+!</translation>
    </message>
    <message>
        <source>Das Panorama
%s
konnte nicht geladen werden!</source>
        <translation>The panorama
%s
could not be loaded!</translation>
    </message>
    <message>
        <source>OLE-Initialisierungsfehler. Stellen Sie sicher, dass die OLE-Bibliotheken in der richtigen Version vorliegen.</source>
        <translation>OLE initialisation failed. Make sure that the OLE libraries are the right version.</translation>
    </message>
    <message>
        <source>Das Bild
%s
ist kein 360°-Panorama.</source>
        <translation>The picture
%s
is not a 360° panorama.</translation>
    </message>
    <message>
        <source> (verkleinert auf %s)</source>
        <translation> (reduced to %s)</translation>
    </message>
    <message>
        <source>Die Ansicht konnte nicht gespeichert werden:
%s</source>
        <translation>The view could not be saved:
%s</translation>
    </message>
    <message>
        <source>Die Ansicht wird nicht über das geöffnete Panorama gespeichert:
%s</source>
        <translation>The view is not saved over the open panorama:
%s</translation>
    </message>
    <message>
        <source>Die Ansicht konnte in der Größe %s nicht gezeichnet werden.</source>
        <translation>The view could not be drawn at the size %s.</translation>
    </message>
    <message>
        <source>360°-Fotos (*.jpg *.jpeg *.png *.tif *.tiff *.webp *.insp)</source>
        <translation>360° photos (*.jpg *.jpeg *.png *.tif *.tiff *.webp *.insp)</translation>
    </message>
    <message>
        <source>360°-Videos (*.mp4 *.m4v *.mov *.mkv *.webm *.insv *.lrv)</source>
        <translation>360° videos (*.mp4 *.m4v *.mov *.mkv *.webm *.insv *.lrv)</translation>
    </message>
</context>
<context>
    <name>ViewExport</name>
    <message>
        <source>Ansicht speichern unter</source>
        <translation>Save View As</translation>
    </message>
    <message>
        <source>PNG-Bild (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>JPEG-Bild (*.jpg *.jpeg)</source>
        <translation>JPEG image (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Width</translation>
    </message>
    <message>
        <source> Pixel</source>
        <translation> pixels</translation>
    </message>
    <message>
        <source>× %1 Pixel</source>
        <translation>× %1 pixels</translation>
    </message>
    <message>
        <source>&amp;Breite:</source>
        <translation>&amp;Width:</translation>
    </message>
</context>
</TS>
