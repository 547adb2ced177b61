<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>EffectDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>EffectListPanel</name>
    <message>
        <source>Effe&amp;cts</source>
        <translation>E&amp;ffekte</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move selected effect up one position</source>
        <translation>Gewählten Effekt eine Stelle nach oben schieben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Move selected effect down one position</source>
        <translation>Gewählten Effekt eine Stelle nach unten schieben</translation>
    </message>
    <message>
        <source>Item Settings</source>
        <translation>Einstellungen des Effekts</translation>
    </message>
    <message>
        <source>Edit effects settings</source>
        <translation>Einstellungen des Effekts bearbeiten</translation>
    </message>
    <message>
        <source>Space: on or off; Enter or F2: settings</source>
        <translation>Leertaste: ein oder aus; Eingabe oder F2: Einstellungen</translation>
    </message>
</context>
<context>
    <name>EffectRowText</name>
    <message>
        <source>%1 wide</source>
        <translation>%1 breit</translation>
    </message>
    <message>
        <source>%1 high</source>
        <translation>%1 hoch</translation>
    </message>
</context>
<context>
    <name>EffectTable</name>
    <message>
        <source>Resize*</source>
        <translation>Größe ändern*</translation>
    </message>
    <message>
        <source>Resize</source>
        <translation>Größe ändern</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Beide Seiten</translation>
    </message>
    <message>
        <source>X (Y - Auto)</source>
        <translation>X (Y - automatisch)</translation>
    </message>
    <message>
        <source>Y (X - Auto)</source>
        <translation>Y (X - automatisch)</translation>
    </message>
    <message>
        <source>Fit inside (keep aspect)</source>
        <translation>Einpassen (Seitenverhältnis behalten)</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>Width (X)</source>
        <translation>Breite (X)</translation>
    </message>
    <message>
        <source>Height (Y)</source>
        <translation>Höhe (Y)</translation>
    </message>
    <message>
        <source>Resize Method</source>
        <translation>Skalierungsverfahren</translation>
    </message>
    <message>
        <source>Nearest Neighbour</source>
        <translation>Nächster Nachbar</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>Bilinear</translation>
    </message>
    <message>
        <source>Bspline</source>
        <translation>B-Spline</translation>
    </message>
    <message>
        <source>Bicubic</source>
        <translation>Bikubisch</translation>
    </message>
    <message>
        <source>Bicubic2</source>
        <translation>Bikubisch 2</translation>
    </message>
    <message>
        <source>Lanczos</source>
        <translation>Lanczos</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>Hermite</source>
        <translation>Hermite</translation>
    </message>
    <message>
        <source>Hamming</source>
        <translation>Hamming</translation>
    </message>
    <message>
        <source>Sinc</source>
        <translation>Sinc</translation>
    </message>
    <message>
        <source>Blackman</source>
        <translation>Blackman</translation>
    </message>
    <message>
        <source>Bessel</source>
        <translation>Bessel</translation>
    </message>
    <message>
        <source>Gaussian</source>
        <translation>Gauß</translation>
    </message>
    <message>
        <source>Quadratic</source>
        <translation>Quadratisch</translation>
    </message>
    <message>
        <source>Mitchell</source>
        <translation>Mitchell</translation>
    </message>
    <message>
        <source>Catrom</source>
        <translation>Catmull-Rom</translation>
    </message>
    <message>
        <source>Overflow Method</source>
        <translation>Randbehandlung</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Wrap</source>
        <translation>Umlaufend</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Spiegeln</translation>
    </message>
    <message>
        <source>Disable Averaging</source>
        <translation>Mittelung abschalten</translation>
    </message>
    <message>
        <source>Only shrink larger pictures</source>
        <translation>Nur größere Bilder verkleinern</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Vertikal spiegeln</translation>
    </message>
    <message>
        <source>BPP*</source>
        <translation>Farbtiefe*</translation>
    </message>
    <message>
        <source>Reduce/Increase Color</source>
        <translation>Farbtiefe verringern/erhöhen</translation>
    </message>
    <message>
        <source>Bits Per Pixel</source>
        <translation>Bits pro Pixel</translation>
    </message>
    <message>
        <source>1 bpp</source>
        <translation>1 bpp</translation>
    </message>
    <message>
        <source>4 bpp</source>
        <translation>4 bpp</translation>
    </message>
    <message>
        <source>8 bpp</source>
        <translation>8 bpp</translation>
    </message>
    <message>
        <source>24 bpp</source>
        <translation>24 bpp</translation>
    </message>
    <message>
        <source>Rotate*</source>
        <translation>Drehen*</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>Degrees (0 - 360)</source>
        <translation>Grad (0 - 360)</translation>
    </message>
    <message>
        <source>Rotate Method</source>
        <translation>Drehverfahren</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Optimize Right Angles</source>
        <translation>Rechte Winkel optimieren</translation>
    </message>
    <message>
        <source>Keep Original Size</source>
        <translation>Originalgröße behalten</translation>
    </message>
    <message>
        <source>Crop*</source>
        <translation>Zuschneiden*</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Oben</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Unten</translation>
    </message>
    <message>
        <source>Thumbnail*</source>
        <translation>Miniatur*</translation>
    </message>
    <message>
        <source>Thumbnail</source>
        <translation>Miniatur</translation>
    </message>
    <message>
        <source>New Width</source>
        <translation>Neue Breite</translation>
    </message>
    <message>
        <source>New Height</source>
        <translation>Neue Höhe</translation>
    </message>
    <message>
        <source>Border Color</source>
        <translation>Randfarbe</translation>
    </message>
    <message>
        <source>Add Text*</source>
        <translation>Text einfügen*</translation>
    </message>
    <message>
        <source>Add Text</source>
        <translation>Text einfügen</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Position X</source>
        <translation>Position X</translation>
    </message>
    <message>
        <source>Position Y</source>
        <translation>Position Y</translation>
    </message>
    <message>
        <source>Align From</source>
        <translation>Ausrichten an</translation>
    </message>
    <message>
        <source>Top Left</source>
        <translation>Oben links</translation>
    </message>
    <message>
        <source>Bottom Left</source>
        <translation>Unten links</translation>
    </message>
    <message>
        <source>Top Right</source>
        <translation>Oben rechts</translation>
    </message>
    <message>
        <source>Bottom Right</source>
        <translation>Unten rechts</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Center Top</source>
        <translation>Oben Mitte</translation>
    </message>
    <message>
        <source>Center Bottom</source>
        <translation>Unten Mitte</translation>
    </message>
    <message>
        <source>Add Background Color</source>
        <translation>Hintergrundfarbe hinzufügen</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Round Edge</source>
        <translation>Eckenradius</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Repair*</source>
        <translation>Reparieren*</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Reparieren</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Niterations</source>
        <translation>Durchläufe</translation>
    </message>
    <message>
        <source>Colorspace</source>
        <translation>Farbraum</translation>
    </message>
    <message>
        <source>Adjust RGB*</source>
        <translation>RGB anpassen*</translation>
    </message>
    <message>
        <source>Adjust RGB Values</source>
        <translation>RGB-Werte anpassen</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Gamma*</source>
        <translation>Gamma*</translation>
    </message>
    <message>
        <source>Adjust Gamma</source>
        <translation>Gamma anpassen</translation>
    </message>
    <message>
        <source>Gamma (0.1 - 5.0)</source>
        <translation>Gamma (0.1 - 5.0)</translation>
    </message>
    <message>
        <source>Median*</source>
        <translation>Median*</translation>
    </message>
    <message>
        <source>Median</source>
        <translation>Median</translation>
    </message>
    <message>
        <source>Dilate*</source>
        <translation>Erweitern*</translation>
    </message>
    <message>
        <source>Dilate</source>
        <translation>Erweitern</translation>
    </message>
    <message>
        <source>Erode*</source>
        <translation>Erodieren*</translation>
    </message>
    <message>
        <source>Erode</source>
        <translation>Erodieren</translation>
    </message>
    <message>
        <source>Light*</source>
        <translation>Helligkeit/Kontrast*</translation>
    </message>
    <message>
        <source>Lighten / Darken</source>
        <translation>Aufhellen / Abdunkeln</translation>
    </message>
    <message>
        <source>Brightness (-255 - 255)</source>
        <translation>Helligkeit (-255 - 255)</translation>
    </message>
    <message>
        <source>Contrast (-100 - 100)</source>
        <translation>Kontrast (-100 - 100)</translation>
    </message>
    <message>
        <source>Colorize*</source>
        <translation>Einfärben*</translation>
    </message>
    <message>
        <source>Colorize</source>
        <translation>Einfärben</translation>
    </message>
    <message>
        <source>Hue (0 - 255)</source>
        <translation>Farbton (0 - 255)</translation>
    </message>
    <message>
        <source>Saturation (0 - 255)</source>
        <translation>Sättigung (0 - 255)</translation>
    </message>
    <message>
        <source>Threshold*</source>
        <translation>Schwellwert*</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Schwellwert</translation>
    </message>
    <message>
        <source>Level (0 - 255)</source>
        <translation>Stufe (0 - 255)</translation>
    </message>
    <message>
        <source>Optimal</source>
        <translation>Optimal</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>Negativ</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>Dither</source>
        <translation>Dithering</translation>
    </message>
    <message>
        <source>Sharpen*</source>
        <translation>Schärfen*</translation>
    </message>
    <message>
        <source>Sharpen</source>
        <translation>Schärfen</translation>
    </message>
    <message>
        <source>Amount (%)</source>
        <translation>Stärke (%)</translation>
    </message>
    <message>
        <source>Each color channel on its own</source>
        <translation>Jeden Farbkanal einzeln</translation>
    </message>
    <message>
        <source>Watermark*</source>
        <translation>Wasserzeichen*</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Picture File</source>
        <translation>Bilddatei</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Edge</source>
        <translation>Rand</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Schatten</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Kontur</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>Abstand</translation>
    </message>
    <message>
        <source>Scale (%)</source>
        <translation>Skalierung (%)</translation>
    </message>
    <message>
        <source>Opacity (%)</source>
        <translation>Deckkraft (%)</translation>
    </message>
    <message>
        <source>Tile over the picture</source>
        <translation>Über das Bild kacheln</translation>
    </message>
    <message>
        <source>Canvas*</source>
        <translation>Leinwand*</translation>
    </message>
    <message>
        <source>Canvas</source>
        <translation>Leinwand</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <source>Border (pixels)</source>
        <translation>Rand (Pixel)</translation>
    </message>
    <message>
        <source>Border (percent)</source>
        <translation>Rand (Prozent)</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Picture Position</source>
        <translation>Bildposition</translation>
    </message>
    <message>
        <source>Canvas Color</source>
        <translation>Leinwandfarbe</translation>
    </message>
    <message>
        <source>Transparent (where the output type holds alpha)</source>
        <translation>Transparent (wo der Ausgabetyp Alpha kennt)</translation>
    </message>
    <message>
        <source>Auto Levels*</source>
        <translation>Auto-Tonwertkorrektur*</translation>
    </message>
    <message>
        <source>Auto Levels</source>
        <translation>Auto-Tonwertkorrektur</translation>
    </message>
    <message>
        <source>Dark clip (0.1 %)</source>
        <translation>Dunkel abschneiden (0,1 %)</translation>
    </message>
    <message>
        <source>Light clip (0.1 %)</source>
        <translation>Hell abschneiden (0,1 %)</translation>
    </message>
    <message>
        <source>Normalize*</source>
        <translation>Normalisieren*</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>Normalisieren</translation>
    </message>
    <message>
        <source>Blur*</source>
        <translation>Weichzeichnen*</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation>Weichzeichnen</translation>
    </message>
    <message>
        <source>Trim*</source>
        <translation>Ränder entfernen*</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Ränder entfernen</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>Toleranz</translation>
    </message>
    <message>
        <source>Output Type</source>
        <translation>Ausgabetyp</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Output Folder or File</source>
        <translation>Ausgabeordner oder -datei</translation>
    </message>
    <message>
        <source>Join Type</source>
        <translation>Art der Verbindung</translation>
    </message>
    <message>
        <source>Image Joining</source>
        <translation>Bilder verbinden</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>GIF Animation</source>
        <translation>GIF-Animation</translation>
    </message>
    <message>
        <source>Images Per Row/Col</source>
        <translation>Bilder je Zeile/Spalte</translation>
    </message>
    <message>
        <source>Inline</source>
        <translation>In einer Reihe</translation>
    </message>
    <message>
        <source>Include Subfolders (add folder)</source>
        <translation>Unterordner einbeziehen (Ordner hinzufügen)</translation>
    </message>
    <message>
        <source>When Converting</source>
        <translation>Beim Umwandeln</translation>
    </message>
    <message>
        <source>Copy Folder Structure</source>
        <translation>Ordnerstruktur übernehmen</translation>
    </message>
    <message>
        <source>When encounter same filename</source>
        <translation>Bei gleichem Dateinamen</translation>
    </message>
    <message>
        <source>Prompt User</source>
        <translation>Nachfragen</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Append Incrementing Number</source>
        <translation>Fortlaufende Nummer anhängen</translation>
    </message>
    <message>
        <source>GIF Frame Time</source>
        <translation>GIF-Bilddauer</translation>
    </message>
    <message>
        <source>GIF Loops</source>
        <translation>GIF-Wiederholungen</translation>
    </message>
    <message>
        <source>Loop Forever</source>
        <translation>Endlos wiederholen</translation>
    </message>
    <message>
        <source>JPEG/TIF Quality</source>
        <translation>JPEG/TIF-Qualität</translation>
    </message>
    <message>
        <source>GIF Compression</source>
        <translation>GIF-Kompression</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation>LZW</translation>
    </message>
    <message>
        <source>RLE</source>
        <translation>RLE</translation>
    </message>
    <message>
        <source>TIF Compression</source>
        <translation>TIF-Kompression</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>FAX3</source>
        <translation>FAX3</translation>
    </message>
    <message>
        <source>FAX4</source>
        <translation>FAX4</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>WebP Lossless</source>
        <translation>WebP verlustfrei</translation>
    </message>
    <message>
        <source>Use Transparency</source>
        <translation>Transparenz verwenden</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>Transparenz</translation>
    </message>
    <message>
        <source>Decode Pictures Whole</source>
        <translation>Bilder vollständig dekodieren</translation>
    </message>
    <message>
        <source>Auto-orient by EXIF</source>
        <translation>Nach EXIF ausrichten</translation>
    </message>
    <message>
        <source>Keep File Dates</source>
        <translation>Dateidatum beibehalten</translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation>Progressiv</translation>
    </message>
    <message>
        <source>Optimised Huffman Tables</source>
        <translation>Optimierte Huffman-Tabellen</translation>
    </message>
    <message>
        <source>Chroma Subsampling</source>
        <translation>Chroma-Unterabtastung</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Kompressionsstufe</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>Palette for 256 Colours or Fewer</source>
        <translation>Palette bei 256 Farben oder weniger</translation>
    </message>
    <message>
        <source>Method</source>
        <translation>Verfahren</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>Near Lossless</source>
        <translation>Fast verlustfrei</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>AVIF</source>
        <translation>AVIF</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>Bittiefe</translation>
    </message>
    <message>
        <source>8 bits</source>
        <translation>8 Bit</translation>
    </message>
    <message>
        <source>10 bits</source>
        <translation>10 Bit</translation>
    </message>
    <message>
        <source>Lossless</source>
        <translation>Verlustfrei</translation>
    </message>
    <message>
        <source>HEIC</source>
        <translation>HEIC</translation>
    </message>
    <message>
        <source>Effort</source>
        <translation>Aufwand</translation>
    </message>
    <message>
        <source>JPEG XL</source>
        <translation>JPEG XL</translation>
    </message>
    <message>
        <source>Target Size (bytes, 0 = none)</source>
        <translation>Zielgröße (Bytes, 0 = keine)</translation>
    </message>
    <message>
        <source>Target Size</source>
        <translation>Zielgröße</translation>
    </message>
    <message>
        <source>Use the Embedded Preview (camera RAW)</source>
        <translation>Eingebettete Vorschau verwenden (Kamera-RAW)</translation>
    </message>
    <message>
        <source>Join Order</source>
        <translation>Reihenfolge</translation>
    </message>
    <message>
        <source>From the Top</source>
        <translation>Von oben</translation>
    </message>
    <message>
        <source>From the Bottom</source>
        <translation>Von unten</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>Keep All</source>
        <translation>Alle behalten</translation>
    </message>
    <message>
        <source>Strip All</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Strip Location and Serial Numbers</source>
        <translation>Ort und Seriennummern entfernen</translation>
    </message>
    <message>
        <source>Keep Only Profile, Artist and Copyright</source>
        <translation>Nur Profil, Urheber und Copyright behalten</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbprofil</translation>
    </message>
    <message>
        <source>Keep the Embedded Profile</source>
        <translation>Eingebettetes Profil behalten</translation>
    </message>
    <message>
        <source>Convert to sRGB</source>
        <translation>In sRGB umwandeln</translation>
    </message>
    <message>
        <source>Name Template</source>
        <translation>Namensvorlage</translation>
    </message>
    <message>
        <source>Output Names</source>
        <translation>Ausgabenamen</translation>
    </message>
    <message>
        <source>Counter Start</source>
        <translation>Zähler beginnt bei</translation>
    </message>
    <message>
        <source>Counter Step</source>
        <translation>Zählerschritt</translation>
    </message>
    <message>
        <source>Next to Each Picture</source>
        <translation>Neben jedem Bild</translation>
    </message>
    <message>
        <source>Frames Kept (0 = all)</source>
        <translation>Behaltene Einzelbilder (0 = alle)</translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message>
        <source>Add or drop pictures here</source>
        <translation>Bilder hinzufügen oder hierher ziehen</translation>
    </message>
    <message>
        <source>Image List</source>
        <translation>Bilderliste</translation>
    </message>
    <message>
        <source>Filter by name</source>
        <translation>Nach Namen filtern</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Picture information</source>
        <translation>Bildinformationen</translation>
    </message>
</context>
<context>
    <name>FramePlayer</name>
    <message>
        <source>Frames</source>
        <translation>Einzelbilder</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Einzelbild</translation>
    </message>
    <message>
        <source>Frame number</source>
        <translation>Nummer des Einzelbilds</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Frame %1 of %2</source>
        <translation>Einzelbild %1 von %2</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause the animation</source>
        <translation>Animation anhalten</translation>
    </message>
    <message>
        <source>Play the animation</source>
        <translation>Animation abspielen</translation>
    </message>
</context>
<context>
    <name>NumberBox</name>
    <message>
        <source>Up</source>
        <translation>Höher</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Niedriger</translation>
    </message>
</context>
<context>
    <name>OutputOptionsPanel</name>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Select an output folder or filename</source>
        <translation>Ausgabeordner oder Dateinamen wählen</translation>
    </message>
    <message>
        <source>Recent output folders</source>
        <translation>Zuletzt benutzte Ausgabeordner</translation>
    </message>
    <message>
        <source>Select the output type</source>
        <translation>Ausgabeformat wählen</translation>
    </message>
    <message>
        <source>Type a folder, or choose one</source>
        <translation>Ordner eingeben oder auswählen</translation>
    </message>
    <message>
        <source>Select a directory you want your images to be saved into</source>
        <translation>Ordner wählen, in dem die Bilder gespeichert werden</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>GIF Files (*.gif)</source>
        <translation>GIF-Dateien (*.gif)</translation>
    </message>
    <message>
        <source>Name example</source>
        <translation>Beispielname</translation>
    </message>
    <message>
        <source>Tokens: {name} {ext} {folder} {type} {n} {n:03} {date} {date:FORMAT} {width} {height}, with :lower or :upper on text tokens</source>
        <translation>Platzhalter: {name} {ext} {folder} {type} {n} {n:03} {date} {date:FORMAT} {width} {height}, bei Text mit :lower oder :upper</translation>
    </message>
    <message>
        <source>Example: add a picture to see the name it gets</source>
        <translation>Beispiel: ein Bild hinzufügen, um seinen Namen zu sehen</translation>
    </message>
    <message>
        <source>Example: the selected picture cannot be read</source>
        <translation>Beispiel: das gewählte Bild kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Example: %1</source>
        <translation>Beispiel: %1</translation>
    </message>
    <message>
        <source>Name Template: %1</source>
        <translation>Namensvorlage: %1</translation>
    </message>
    <message>
        <source>The input&apos;s name; e.g. {date:%Y-%m-%d}_{n:03}</source>
        <translation>Der Name der Eingabe; z. B. {date:%Y-%m-%d}_{n:03}</translation>
    </message>
</context>
<context>
    <name>PictureListModel</name>
    <message>
        <source>%1-bit grey</source>
        <translation>%1 Bit Graustufen</translation>
    </message>
    <message>
        <source>%1-bit palette</source>
        <translation>%1 Bit Palette</translation>
    </message>
    <message>
        <source>24-bit colour with alpha</source>
        <translation>24 Bit Farbe mit Alphakanal</translation>
    </message>
    <message>
        <source>%1-bit colour</source>
        <translation>%1 Bit Farbe</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Abmessungen</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>Änderungsdatum</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Die Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 pixels</source>
        <translation>%1 Pixel</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Byte)</translation>
    </message>
    <message>
        <source>Taken %1 with %2</source>
        <translation>Aufgenommen am %1 mit %2</translation>
    </message>
    <message>
        <source>Taken %1</source>
        <translation>Aufgenommen am %1</translation>
    </message>
    <message>
        <source>Camera: %1</source>
        <translation>Kamera: %1</translation>
    </message>
    <message>
        <source>Colour profile: %1</source>
        <translation>Farbprofil: %1</translation>
    </message>
    <message>
        <source>(unnamed)</source>
        <translation>(ohne Namen)</translation>
    </message>
</context>
<context>
    <name>PresetChooser</name>
    <message>
        <source>&amp;Preset:</source>
        <translation>&amp;Voreinstellung:</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Voreinstellung</translation>
    </message>
    <message>
        <source>No preset</source>
        <translation>Keine Voreinstellung</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Speichern unter …</translation>
    </message>
    <message>
        <source>Save preset as</source>
        <translation>Voreinstellung speichern unter</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Umbenennen …</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Voreinstellung umbenennen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Voreinstellung löschen</translation>
    </message>
    <message>
        <source>%1 (comes with the program)</source>
        <translation>%1 (mit dem Programm geliefert)</translation>
    </message>
    <message>
        <source>%1 (modified)</source>
        <translation>%1 (geändert)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Preset name:</source>
        <translation>Name der Voreinstellung:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be a preset&apos;s name: %2</source>
        <translation>„%1“ kann nicht Name einer Voreinstellung sein: %2</translation>
    </message>
    <message>
        <source>Save Preset As</source>
        <translation>Voreinstellung speichern unter</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>A preset named &quot;%1&quot; exists already. Replace it?</source>
        <translation>Eine Voreinstellung namens „%1“ gibt es bereits. Ersetzen?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; comes with the program and cannot be renamed. Save As… makes a copy under another name.</source>
        <translation>„%1“ wird mit dem Programm geliefert und kann nicht umbenannt werden. „Speichern unter …“ legt eine Kopie unter anderem Namen an.</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>Voreinstellung umbenennen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; comes with the program and cannot be deleted.</source>
        <translation>„%1“ wird mit dem Programm geliefert und kann nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;?</source>
        <translation>Die Voreinstellung „%1“ löschen?</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>The output cannot be read back.</source>
        <translation>Die Ausgabe kann nicht zurückgelesen werden.</translation>
    </message>
    <message>
        <source>Not enough memory to show the output.</source>
        <translation>Nicht genug Speicher, um die Ausgabe anzuzeigen.</translation>
    </message>
    <message>
        <source>The file is not a picture this program reads.</source>
        <translation>Die Datei ist kein Bild, das dieses Programm liest.</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Horizontal scroll</source>
        <translation>Horizontal blättern</translation>
    </message>
    <message>
        <source>Vertical scroll</source>
        <translation>Vertikal blättern</translation>
    </message>
    <message>
        <source>&amp;Before</source>
        <translation>&amp;Vorher</translation>
    </message>
    <message>
        <source>The picture as it is</source>
        <translation>Das Bild, wie es ist</translation>
    </message>
    <message>
        <source>&amp;After</source>
        <translation>&amp;Nachher</translation>
    </message>
    <message>
        <source>The picture as the conversion would write it</source>
        <translation>Das Bild, wie die Umwandlung es schreiben würde</translation>
    </message>
    <message>
        <source>S&amp;plit</source>
        <translation>&amp;Geteilt</translation>
    </message>
    <message>
        <source>Before and after side by side; drag the divider</source>
        <translation>Vorher und nachher nebeneinander; den Trenner ziehen</translation>
    </message>
    <message>
        <source>Output size and dimensions</source>
        <translation>Größe und Abmessungen der Ausgabe</translation>
    </message>
    <message>
        <source>Output file</source>
        <translation>Ausgabedatei</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop computing After</source>
        <translation>Berechnung von „Nachher“ abbrechen</translation>
    </message>
    <message>
        <source>Computing After…</source>
        <translation>„Nachher“ wird berechnet …</translation>
    </message>
    <message>
        <source>After: stopped</source>
        <translation>Nachher: abgebrochen</translation>
    </message>
    <message>
        <source>Couldn&apos;t load %1</source>
        <translation>%1 konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>unnamed</source>
        <translation>ohne Namen</translation>
    </message>
    <message>
        <source> · turned upright by EXIF</source>
        <translation> · nach EXIF aufgerichtet</translation>
    </message>
    <message>
        <source> · colour profile: %1</source>
        <translation> · Farbprofil: %1</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>After: %1</source>
        <translation>Nachher: %1</translation>
    </message>
    <message>
        <source> (%1 % of %2)</source>
        <translation> (%1 % von %2)</translation>
    </message>
    <message>
        <source>After: %1%2 · %3 × %4</source>
        <translation>Nachher: %1%2 · %3 × %4</translation>
    </message>
    <message numerus="yes">
        <source> · first of %n frames</source>
        <translation>
            <numerusform> · erstes von %n Einzelbild</numerusform>
            <numerusform> · erstes von %n Einzelbildern</numerusform>
        </translation>
    </message>
    <message>
        <source> · exists: will be skipped</source>
        <translation> · vorhanden: wird übersprungen</translation>
    </message>
    <message>
        <source> · exists: will be numbered</source>
        <translation> · vorhanden: wird nummeriert</translation>
    </message>
    <message>
        <source> · exists: will be asked</source>
        <translation> · vorhanden: es wird nachgefragt</translation>
    </message>
    <message>
        <source> · exists: will be replaced</source>
        <translation> · vorhanden: wird ersetzt</translation>
    </message>
</context>
<context>
    <name>PreviewSurface</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Save your current settings as defaults?</source>
        <translation>Die aktuellen Einstellungen als Standard speichern?</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Defaults have been saved</source>
        <translation>Die Standardeinstellungen wurden gespeichert</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your settings to the factory defaults?</source>
        <translation>Die Einstellungen wirklich auf die Werkseinstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid number</source>
        <translation>„%1“ ist keine gültige Zahl</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>„%1“ ist keine gültige ganze Zahl</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Die Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source> is not a valid number</source>
        <translation> ist keine gültige Zahl</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>%1 colour</source>
        <translation>Farbe: %1</translation>
    </message>
    <message>
        <source>Skip All &amp;Errors</source>
        <translation>Alle &amp;Fehler überspringen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>Ü&amp;berspringen</translation>
    </message>
    <message>
        <source>S&amp;kip All</source>
        <translation>&amp;Alle überspringen</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Reset Defaults</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>Save Defaults</source>
        <translation>Als Standard speichern</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>Programmsymbol</translation>
    </message>
    <message>
        <source>Quillmark Tessaly</source>
        <translation>Quillmark Tessaly</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TConvertForm</name>
    <message>
        <source>Converting Images</source>
        <translation>Bilder werden umgewandelt</translation>
    </message>
    <message>
        <source>Progress animation</source>
        <translation>Fortschrittsanimation</translation>
    </message>
    <message>
        <source>%1 time</source>
        <translation>Zeit: %1</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Files done</source>
        <translation>Fertige Dateien</translation>
    </message>
    <message>
        <source>&amp;Open Output Folder</source>
        <translation>Ausgabeordner ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Ausgabeordner öffnen</translation>
    </message>
    <message>
        <source>Error Log</source>
        <translation>Fehlerprotokoll</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Einzelheiten</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No file manager could open %1</source>
        <translation>Kein Dateimanager konnte %1 öffnen</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Conversion stopped</source>
        <translation>Umwandlung abgebrochen</translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Umwandlung fertig</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1 written, %2 failed, %3 skipped, %4 warned</source>
        <translation>geschrieben: %1, fehlgeschlagen: %2, übersprungen: %3, Warnungen: %4</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Quillmark Tessaly</source>
        <translation>Quillmark Tessaly</translation>
    </message>
    <message>
        <source>&amp;Descending</source>
        <translation>A&amp;bsteigend</translation>
    </message>
    <message>
        <source>Selected E&amp;ffect</source>
        <translation>Gewählter E&amp;ffekt</translation>
    </message>
    <message>
        <source>S&amp;ort List</source>
        <translation>Liste s&amp;ortieren</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Splitter</source>
        <translation>Trenner</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Start Conversion</source>
        <translation>Umwandlung starten</translation>
    </message>
    <message>
        <source>The help file %1 was not found.</source>
        <translation>Die Hilfedatei %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>No program could be started to show the help file %1.</source>
        <translation>Kein Programm konnte gestartet werden, um die Hilfedatei %1 anzuzeigen.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Zoom: no picture</source>
        <translation>Zoom: kein Bild</translation>
    </message>
    <message>
        <source>Items: 0</source>
        <translation>Einträge: 0</translation>
    </message>
    <message>
        <source>Items: %1</source>
        <translation>Einträge: %1</translation>
    </message>
    <message>
        <source>Items: %1 of %2</source>
        <translation>Einträge: %1 von %2</translation>
    </message>
    <message>
        <source>Select the folder containing images</source>
        <translation>Ordner mit den Bildern wählen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>You are about to add the selected folder and subfolders.
This may take a while, continue?</source>
        <translation>Der gewählte Ordner wird mit seinen Unterordnern hinzugefügt.
Das kann eine Weile dauern. Fortfahren?</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>These folders could not be read:
%1</source>
        <translation>Diese Ordner konnten nicht gelesen werden:
%1</translation>
    </message>
    <message>
        <source>The clipboard holds no file or folder paths.</source>
        <translation>Die Zwischenablage enthält keine Datei- oder Ordnerpfade.</translation>
    </message>
    <message>
        <source>Remove all files from Image List?</source>
        <translation>Alle Dateien aus der Bilderliste entfernen?</translation>
    </message>
    <message>
        <source>Every file in the list can be read.</source>
        <translation>Jede Datei der Liste kann gelesen werden.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) removed.</source>
        <translation>
            <numerusform>%n Datei entfernt.</numerusform>
            <numerusform>%n Dateien entfernt.</numerusform>
        </translation>
    </message>
    <message>
        <source>After: a number on the Settings page is not a whole number</source>
        <translation>Nachher: eine Zahl auf der Seite „Einstellungen“ ist keine ganze Zahl</translation>
    </message>
    <message>
        <source>After: choose the output folder or file on the Settings page</source>
        <translation>Nachher: den Ausgabeordner oder die Ausgabedatei auf der Seite „Einstellungen“ wählen</translation>
    </message>
    <message>
        <source>&amp;Add Files</source>
        <translation>Dateien &amp;hinzufügen</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <source>Add &amp;Folder</source>
        <translation>&amp;Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Add the contents of a folder and/or subfolders</source>
        <translation>Den Inhalt eines Ordners und seiner Unterordner hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Paste Files</source>
        <translation>Dateien ein&amp;fügen</translation>
    </message>
    <message>
        <source>Add the files and folders on the clipboard</source>
        <translation>Die Dateien und Ordner aus der Zwischenablage hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Remove selected items</source>
        <translation>Gewählte Einträge entfernen</translation>
    </message>
    <message>
        <source>R&amp;emove All</source>
        <translation>&amp;Alle entfernen</translation>
    </message>
    <message>
        <source>Remove all items</source>
        <translation>Alle Einträge entfernen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Alles a&amp;uswählen</translation>
    </message>
    <message>
        <source>Select every file</source>
        <translation>Alle Dateien auswählen</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>Nach &amp;oben</translation>
    </message>
    <message>
        <source>Move selected items up one position</source>
        <translation>Gewählte Einträge eine Stelle nach oben schieben</translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>Move selected items down one position</source>
        <translation>Gewählte Einträge eine Stelle nach unten schieben</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>View Settings</source>
        <translation>Einstellungen anzeigen</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>Display picture when mouse is clicked</source>
        <translation>Bild beim Anklicken anzeigen</translation>
    </message>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Umwandeln</translation>
    </message>
    <message>
        <source>Start the conversion</source>
        <translation>Umwandlung starten</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move selected effect up one position</source>
        <translation>Gewählten Effekt eine Stelle nach oben schieben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Move selected effect down one position</source>
        <translation>Gewählten Effekt eine Stelle nach unten schieben</translation>
    </message>
    <message>
        <source>Item Settings</source>
        <translation>Einstellungen des Effekts</translation>
    </message>
    <message>
        <source>Edit effects settings</source>
        <translation>Einstellungen des Effekts bearbeiten</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Zoom To &amp;Fit</source>
        <translation>&amp;Einpassen</translation>
    </message>
    <message>
        <source>Zoom To Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>Zoom to 100 %</source>
        <translation>Auf 100 % zoomen</translation>
    </message>
    <message>
        <source>Start With an &amp;Empty List</source>
        <translation>Mit &amp;leerer Liste starten</translation>
    </message>
    <message>
        <source>Do not bring back the file list at the next start</source>
        <translation>Die Dateiliste beim nächsten Start nicht wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Quit; the file list comes back next time</source>
        <translation>Beenden; die Dateiliste kommt beim nächsten Mal wieder</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Anleitungen</translation>
    </message>
    <message>
        <source>Questions</source>
        <translation>Fragen</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>Help Contents</source>
        <translation>Inhalt der Hilfe</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>Show the list as details: thumbnail, name, folder, dimensions, type, size and date</source>
        <translation>Die Liste mit Details zeigen: Miniatur, Name, Ordner, Abmessungen, Typ, Größe und Datum</translation>
    </message>
    <message>
        <source>&amp;Thumbnails</source>
        <translation>&amp;Miniaturen</translation>
    </message>
    <message>
        <source>Show the list as a grid of thumbnails</source>
        <translation>Die Liste als Raster von Miniaturen zeigen</translation>
    </message>
    <message>
        <source>Remove Missing and Unreadable</source>
        <translation>Fehlende und unlesbare entfernen</translation>
    </message>
    <message>
        <source>Remove the files that are gone or cannot be read as pictures</source>
        <translation>Dateien entfernen, die fehlen oder nicht als Bild gelesen werden können</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
</context>
<context>
    <name>TextDialog</name>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
</context>
</TS>
