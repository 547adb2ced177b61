<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>EffectDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>EffectListPanel</name>
    <message>
        <source>Effe&amp;cts</source>
        <translation>E&amp;ffets</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>Effets</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Monter</translation>
    </message>
    <message>
        <source>Move selected effect up one position</source>
        <translation>Monter l’effet sélectionné d’un cran</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>Move selected effect down one position</source>
        <translation>Descendre l’effet sélectionné d’un cran</translation>
    </message>
    <message>
        <source>Item Settings</source>
        <translation>Réglages de l’effet</translation>
    </message>
    <message>
        <source>Edit effects settings</source>
        <translation>Modifier les réglages de l’effet</translation>
    </message>
    <message>
        <source>Space: on or off; Enter or F2: settings</source>
        <translation>Espace&#xa0;: activer ou désactiver&#x202f;; Entrée ou F2&#xa0;: réglages</translation>
    </message>
</context>
<context>
    <name>EffectRowText</name>
    <message>
        <source>%1 wide</source>
        <translation>%1 de large</translation>
    </message>
    <message>
        <source>%1 high</source>
        <translation>%1 de haut</translation>
    </message>
</context>
<context>
    <name>EffectTable</name>
    <message>
        <source>Resize*</source>
        <translation>Redimensionner*</translation>
    </message>
    <message>
        <source>Resize</source>
        <translation>Redimensionner</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Les deux côtés</translation>
    </message>
    <message>
        <source>X (Y - Auto)</source>
        <translation>X (Y - auto)</translation>
    </message>
    <message>
        <source>Y (X - Auto)</source>
        <translation>Y (X - auto)</translation>
    </message>
    <message>
        <source>Fit inside (keep aspect)</source>
        <translation>Ajuster (proportions conservées)</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>Pourcentage</translation>
    </message>
    <message>
        <source>Width (X)</source>
        <translation>Largeur (X)</translation>
    </message>
    <message>
        <source>Height (Y)</source>
        <translation>Hauteur (Y)</translation>
    </message>
    <message>
        <source>Resize Method</source>
        <translation>Méthode de redimensionnement</translation>
    </message>
    <message>
        <source>Nearest Neighbour</source>
        <translation>Plus proche voisin</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>Bilinéaire</translation>
    </message>
    <message>
        <source>Bspline</source>
        <translation>B-spline</translation>
    </message>
    <message>
        <source>Bicubic</source>
        <translation>Bicubique</translation>
    </message>
    <message>
        <source>Bicubic2</source>
        <translation>Bicubique 2</translation>
    </message>
    <message>
        <source>Lanczos</source>
        <translation>Lanczos</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>Boîte</translation>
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
        <translation>Gaussien</translation>
    </message>
    <message>
        <source>Quadratic</source>
        <translation>Quadratique</translation>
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
        <translation>Traitement des bords</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Wrap</source>
        <translation>Boucler</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Répéter</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Miroir</translation>
    </message>
    <message>
        <source>Disable Averaging</source>
        <translation>Désactiver le moyennage</translation>
    </message>
    <message>
        <source>Only shrink larger pictures</source>
        <translation>Réduire seulement les images plus grandes</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Retourner</translation>
    </message>
    <message>
        <source>BPP*</source>
        <translation>Profondeur de couleur*</translation>
    </message>
    <message>
        <source>Reduce/Increase Color</source>
        <translation>Réduire/augmenter la profondeur de couleur</translation>
    </message>
    <message>
        <source>Bits Per Pixel</source>
        <translation>Bits par pixel</translation>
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
        <translation>Pivoter*</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Pivoter</translation>
    </message>
    <message>
        <source>Degrees (0 - 360)</source>
        <translation>Degrés (0 - 360)</translation>
    </message>
    <message>
        <source>Rotate Method</source>
        <translation>Méthode de rotation</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>Couleur d’arrière-plan</translation>
    </message>
    <message>
        <source>Optimize Right Angles</source>
        <translation>Optimiser les angles droits</translation>
    </message>
    <message>
        <source>Keep Original Size</source>
        <translation>Conserver la taille d’origine</translation>
    </message>
    <message>
        <source>Crop*</source>
        <translation>Recadrer*</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Recadrer</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Gauche</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Haut</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Droite</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Bas</translation>
    </message>
    <message>
        <source>Thumbnail*</source>
        <translation>Vignette*</translation>
    </message>
    <message>
        <source>Thumbnail</source>
        <translation>Vignette</translation>
    </message>
    <message>
        <source>New Width</source>
        <translation>Nouvelle largeur</translation>
    </message>
    <message>
        <source>New Height</source>
        <translation>Nouvelle hauteur</translation>
    </message>
    <message>
        <source>Border Color</source>
        <translation>Couleur de bordure</translation>
    </message>
    <message>
        <source>Add Text*</source>
        <translation>Ajouter du texte*</translation>
    </message>
    <message>
        <source>Add Text</source>
        <translation>Ajouter du texte</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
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
        <translation>Aligner depuis</translation>
    </message>
    <message>
        <source>Top Left</source>
        <translation>En haut à gauche</translation>
    </message>
    <message>
        <source>Bottom Left</source>
        <translation>En bas à gauche</translation>
    </message>
    <message>
        <source>Top Right</source>
        <translation>En haut à droite</translation>
    </message>
    <message>
        <source>Bottom Right</source>
        <translation>En bas à droite</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>Center Top</source>
        <translation>En haut au centre</translation>
    </message>
    <message>
        <source>Center Bottom</source>
        <translation>En bas au centre</translation>
    </message>
    <message>
        <source>Add Background Color</source>
        <translation>Ajouter une couleur d’arrière-plan</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Opacité</translation>
    </message>
    <message>
        <source>Round Edge</source>
        <translation>Arrondi des coins</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Repair*</source>
        <translation>Réparer*</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Réparer</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Rayon</translation>
    </message>
    <message>
        <source>Niterations</source>
        <translation>Itérations</translation>
    </message>
    <message>
        <source>Colorspace</source>
        <translation>Espace colorimétrique</translation>
    </message>
    <message>
        <source>Adjust RGB*</source>
        <translation>Ajuster RVB*</translation>
    </message>
    <message>
        <source>Adjust RGB Values</source>
        <translation>Ajuster les valeurs RVB</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Gamma*</source>
        <translation>Gamma*</translation>
    </message>
    <message>
        <source>Adjust Gamma</source>
        <translation>Ajuster le gamma</translation>
    </message>
    <message>
        <source>Gamma (0.1 - 5.0)</source>
        <translation>Gamma (0.1 - 5.0)</translation>
    </message>
    <message>
        <source>Median*</source>
        <translation>Médian*</translation>
    </message>
    <message>
        <source>Median</source>
        <translation>Médian</translation>
    </message>
    <message>
        <source>Dilate*</source>
        <translation>Dilater*</translation>
    </message>
    <message>
        <source>Dilate</source>
        <translation>Dilater</translation>
    </message>
    <message>
        <source>Erode*</source>
        <translation>Éroder*</translation>
    </message>
    <message>
        <source>Erode</source>
        <translation>Éroder</translation>
    </message>
    <message>
        <source>Light*</source>
        <translation>Luminosité/contraste*</translation>
    </message>
    <message>
        <source>Lighten / Darken</source>
        <translation>Éclaircir / Assombrir</translation>
    </message>
    <message>
        <source>Brightness (-255 - 255)</source>
        <translation>Luminosité (-255 - 255)</translation>
    </message>
    <message>
        <source>Contrast (-100 - 100)</source>
        <translation>Contraste (-100 - 100)</translation>
    </message>
    <message>
        <source>Colorize*</source>
        <translation>Coloriser*</translation>
    </message>
    <message>
        <source>Colorize</source>
        <translation>Coloriser</translation>
    </message>
    <message>
        <source>Hue (0 - 255)</source>
        <translation>Teinte (0 - 255)</translation>
    </message>
    <message>
        <source>Saturation (0 - 255)</source>
        <translation>Saturation (0 - 255)</translation>
    </message>
    <message>
        <source>Threshold*</source>
        <translation>Seuil*</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Seuil</translation>
    </message>
    <message>
        <source>Level (0 - 255)</source>
        <translation>Niveau (0 - 255)</translation>
    </message>
    <message>
        <source>Optimal</source>
        <translation>Optimal</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>Négatif</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Niveaux de gris</translation>
    </message>
    <message>
        <source>Dither</source>
        <translation>Tramage</translation>
    </message>
    <message>
        <source>Sharpen*</source>
        <translation>Netteté*</translation>
    </message>
    <message>
        <source>Sharpen</source>
        <translation>Netteté</translation>
    </message>
    <message>
        <source>Amount (%)</source>
        <translation>Intensité (%)</translation>
    </message>
    <message>
        <source>Each color channel on its own</source>
        <translation>Chaque canal de couleur séparément</translation>
    </message>
    <message>
        <source>Watermark*</source>
        <translation>Filigrane*</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>Filigrane</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Picture File</source>
        <translation>Fichier image</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>Taille de police</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Gras</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Couleur du texte</translation>
    </message>
    <message>
        <source>Edge</source>
        <translation>Bordure</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Sans</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Ombre</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contour</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Margin</source>
        <translation>Marge</translation>
    </message>
    <message>
        <source>Scale (%)</source>
        <translation>Échelle (%)</translation>
    </message>
    <message>
        <source>Opacity (%)</source>
        <translation>Opacité (%)</translation>
    </message>
    <message>
        <source>Tile over the picture</source>
        <translation>Répéter en mosaïque sur l’image</translation>
    </message>
    <message>
        <source>Canvas*</source>
        <translation>Canevas*</translation>
    </message>
    <message>
        <source>Canvas</source>
        <translation>Canevas</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Proportions</translation>
    </message>
    <message>
        <source>Border (pixels)</source>
        <translation>Bordure (pixels)</translation>
    </message>
    <message>
        <source>Border (percent)</source>
        <translation>Bordure (pourcentage)</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Hauteur</translation>
    </message>
    <message>
        <source>Picture Position</source>
        <translation>Position de l’image</translation>
    </message>
    <message>
        <source>Canvas Color</source>
        <translation>Couleur du canevas</translation>
    </message>
    <message>
        <source>Transparent (where the output type holds alpha)</source>
        <translation>Transparent (si le type de sortie gère l’alpha)</translation>
    </message>
    <message>
        <source>Auto Levels*</source>
        <translation>Niveaux automatiques*</translation>
    </message>
    <message>
        <source>Auto Levels</source>
        <translation>Niveaux automatiques</translation>
    </message>
    <message>
        <source>Dark clip (0.1 %)</source>
        <translation>Écrêtage des ombres (0,1 %)</translation>
    </message>
    <message>
        <source>Light clip (0.1 %)</source>
        <translation>Écrêtage des hautes lumières (0,1 %)</translation>
    </message>
    <message>
        <source>Normalize*</source>
        <translation>Normaliser*</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>Normaliser</translation>
    </message>
    <message>
        <source>Blur*</source>
        <translation>Flou*</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation>Flou</translation>
    </message>
    <message>
        <source>Trim*</source>
        <translation>Rogner les bords*</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Rogner les bords</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>Tolérance</translation>
    </message>
    <message>
        <source>Output Type</source>
        <translation>Type de sortie</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Output Folder or File</source>
        <translation>Dossier ou fichier de sortie</translation>
    </message>
    <message>
        <source>Join Type</source>
        <translation>Type d’assemblage</translation>
    </message>
    <message>
        <source>Image Joining</source>
        <translation>Assemblage d’images</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>GIF Animation</source>
        <translation>Animation GIF</translation>
    </message>
    <message>
        <source>Images Per Row/Col</source>
        <translation>Images par ligne/colonne</translation>
    </message>
    <message>
        <source>Inline</source>
        <translation>Sur une seule ligne</translation>
    </message>
    <message>
        <source>Include Subfolders (add folder)</source>
        <translation>Inclure les sous-dossiers (ajout de dossier)</translation>
    </message>
    <message>
        <source>When Converting</source>
        <translation>Lors de la conversion</translation>
    </message>
    <message>
        <source>Copy Folder Structure</source>
        <translation>Reproduire l’arborescence des dossiers</translation>
    </message>
    <message>
        <source>When encounter same filename</source>
        <translation>Si le nom de fichier existe déjà</translation>
    </message>
    <message>
        <source>Prompt User</source>
        <translation>Demander</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Append Incrementing Number</source>
        <translation>Ajouter un numéro croissant</translation>
    </message>
    <message>
        <source>GIF Frame Time</source>
        <translation>Durée des images GIF</translation>
    </message>
    <message>
        <source>GIF Loops</source>
        <translation>Boucles GIF</translation>
    </message>
    <message>
        <source>Loop Forever</source>
        <translation>Boucler indéfiniment</translation>
    </message>
    <message>
        <source>JPEG/TIF Quality</source>
        <translation>Qualité JPEG/TIF</translation>
    </message>
    <message>
        <source>GIF Compression</source>
        <translation>Compression GIF</translation>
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
        <translation>Compression TIF</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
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
        <translation>WebP sans perte</translation>
    </message>
    <message>
        <source>Use Transparency</source>
        <translation>Utiliser la transparence</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>Transparence</translation>
    </message>
    <message>
        <source>Decode Pictures Whole</source>
        <translation>Décoder les images en entier</translation>
    </message>
    <message>
        <source>Auto-orient by EXIF</source>
        <translation>Orienter selon l’EXIF</translation>
    </message>
    <message>
        <source>Keep File Dates</source>
        <translation>Conserver les dates des fichiers</translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation>Progressif</translation>
    </message>
    <message>
        <source>Optimised Huffman Tables</source>
        <translation>Tables de Huffman optimisées</translation>
    </message>
    <message>
        <source>Chroma Subsampling</source>
        <translation>Sous-échantillonnage de la chrominance</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Niveau de compression</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>Palette for 256 Colours or Fewer</source>
        <translation>Palette pour 256 couleurs ou moins</translation>
    </message>
    <message>
        <source>Method</source>
        <translation>Méthode</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>Near Lossless</source>
        <translation>Quasi sans perte</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>AVIF</source>
        <translation>AVIF</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>Profondeur en bits</translation>
    </message>
    <message>
        <source>8 bits</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>10 bits</source>
        <translation>10 bits</translation>
    </message>
    <message>
        <source>Lossless</source>
        <translation>Sans perte</translation>
    </message>
    <message>
        <source>HEIC</source>
        <translation>HEIC</translation>
    </message>
    <message>
        <source>Effort</source>
        <translation>Effort</translation>
    </message>
    <message>
        <source>JPEG XL</source>
        <translation>JPEG XL</translation>
    </message>
    <message>
        <source>Target Size (bytes, 0 = none)</source>
        <translation>Taille cible (octets, 0 = aucune)</translation>
    </message>
    <message>
        <source>Target Size</source>
        <translation>Taille cible</translation>
    </message>
    <message>
        <source>Use the Embedded Preview (camera RAW)</source>
        <translation>Utiliser l’aperçu intégré (RAW d’appareil photo)</translation>
    </message>
    <message>
        <source>Join Order</source>
        <translation>Ordre d’assemblage</translation>
    </message>
    <message>
        <source>From the Top</source>
        <translation>Depuis le haut</translation>
    </message>
    <message>
        <source>From the Bottom</source>
        <translation>Depuis le bas</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>Métadonnées</translation>
    </message>
    <message>
        <source>Keep All</source>
        <translation>Tout conserver</translation>
    </message>
    <message>
        <source>Strip All</source>
        <translation>Tout supprimer</translation>
    </message>
    <message>
        <source>Strip Location and Serial Numbers</source>
        <translation>Supprimer le lieu et les numéros de série</translation>
    </message>
    <message>
        <source>Keep Only Profile, Artist and Copyright</source>
        <translation>Ne garder que le profil, l’auteur et le copyright</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Profil colorimétrique</translation>
    </message>
    <message>
        <source>Keep the Embedded Profile</source>
        <translation>Conserver le profil intégré</translation>
    </message>
    <message>
        <source>Convert to sRGB</source>
        <translation>Convertir en sRGB</translation>
    </message>
    <message>
        <source>Name Template</source>
        <translation>Modèle de nom</translation>
    </message>
    <message>
        <source>Output Names</source>
        <translation>Noms de sortie</translation>
    </message>
    <message>
        <source>Counter Start</source>
        <translation>Début du compteur</translation>
    </message>
    <message>
        <source>Counter Step</source>
        <translation>Pas du compteur</translation>
    </message>
    <message>
        <source>Next to Each Picture</source>
        <translation>À côté de chaque image</translation>
    </message>
    <message>
        <source>Frames Kept (0 = all)</source>
        <translation>Images conservées (0 = toutes)</translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message>
        <source>Add or drop pictures here</source>
        <translation>Ajoutez des images ou déposez-les ici</translation>
    </message>
    <message>
        <source>Image List</source>
        <translation>Liste des images</translation>
    </message>
    <message>
        <source>Filter by name</source>
        <translation>Filtrer par nom</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Colonnes</translation>
    </message>
    <message>
        <source>Picture information</source>
        <translation>Informations sur l’image</translation>
    </message>
</context>
<context>
    <name>FramePlayer</name>
    <message>
        <source>Frames</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Frame number</source>
        <translation>Numéro de l’image</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Frame %1 of %2</source>
        <translation>Image %1 sur %2</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <source>Pause the animation</source>
        <translation>Mettre l’animation en pause</translation>
    </message>
    <message>
        <source>Play the animation</source>
        <translation>Lire l’animation</translation>
    </message>
</context>
<context>
    <name>NumberBox</name>
    <message>
        <source>Up</source>
        <translation>Plus</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Moins</translation>
    </message>
</context>
<context>
    <name>OutputOptionsPanel</name>
    <message>
        <source>Output</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Select an output folder or filename</source>
        <translation>Choisir un dossier de sortie ou un nom de fichier</translation>
    </message>
    <message>
        <source>Recent output folders</source>
        <translation>Dossiers de sortie récents</translation>
    </message>
    <message>
        <source>Select the output type</source>
        <translation>Choisir le format de sortie</translation>
    </message>
    <message>
        <source>Type a folder, or choose one</source>
        <translation>Saisissez un dossier ou choisissez-en un</translation>
    </message>
    <message>
        <source>Select a directory you want your images to be saved into</source>
        <translation>Choisir le dossier où enregistrer les images</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>GIF Files (*.gif)</source>
        <translation>Fichiers GIF (*.gif)</translation>
    </message>
    <message>
        <source>Name example</source>
        <translation>Exemple de nom</translation>
    </message>
    <message>
        <source>Tokens: {name} {ext} {folder} {type} {n} {n:03} {date} {date:FORMAT} {width} {height}, with :lower or :upper on text tokens</source>
        <translation>Jetons&#xa0;: {name} {ext} {folder} {type} {n} {n:03} {date} {date:FORMAT} {width} {height}, avec&#xa0;:lower ou&#xa0;:upper sur les jetons de texte</translation>
    </message>
    <message>
        <source>Example: add a picture to see the name it gets</source>
        <translation>Exemple&#xa0;: ajoutez une image pour voir le nom qu’elle reçoit</translation>
    </message>
    <message>
        <source>Example: the selected picture cannot be read</source>
        <translation>Exemple&#xa0;: l’image sélectionnée ne peut pas être lue</translation>
    </message>
    <message>
        <source>Example: %1</source>
        <translation>Exemple&#xa0;: %1</translation>
    </message>
    <message>
        <source>Name Template: %1</source>
        <translation>Modèle de nom&#xa0;: %1</translation>
    </message>
    <message>
        <source>The input&apos;s name; e.g. {date:%Y-%m-%d}_{n:03}</source>
        <translation>Le nom de l’entrée&#x202f;; p. ex. {date:%Y-%m-%d}_{n:03}</translation>
    </message>
</context>
<context>
    <name>PictureListModel</name>
    <message>
        <source>%1-bit grey</source>
        <translation>%1 bits niveaux de gris</translation>
    </message>
    <message>
        <source>%1-bit palette</source>
        <translation>%1 bits palette</translation>
    </message>
    <message>
        <source>24-bit colour with alpha</source>
        <translation>24 bits couleur avec alpha</translation>
    </message>
    <message>
        <source>%1-bit colour</source>
        <translation>%1 bits couleur</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Dimensions</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>Date de modification</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Le fichier ne peut pas être lu.</translation>
    </message>
    <message>
        <source>%1 pixels</source>
        <translation>%1 pixels</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 octets)</translation>
    </message>
    <message>
        <source>Taken %1 with %2</source>
        <translation>Pris le %1 avec %2</translation>
    </message>
    <message>
        <source>Taken %1</source>
        <translation>Pris le %1</translation>
    </message>
    <message>
        <source>Camera: %1</source>
        <translation>Appareil&#xa0;: %1</translation>
    </message>
    <message>
        <source>Colour profile: %1</source>
        <translation>Profil colorimétrique&#xa0;: %1</translation>
    </message>
    <message>
        <source>(unnamed)</source>
        <translation>(sans nom)</translation>
    </message>
</context>
<context>
    <name>PresetChooser</name>
    <message>
        <source>&amp;Preset:</source>
        <translation>&amp;Préréglage&#xa0;:</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Préréglage</translation>
    </message>
    <message>
        <source>No preset</source>
        <translation>Aucun préréglage</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Enregistrer sous…</translation>
    </message>
    <message>
        <source>Save preset as</source>
        <translation>Enregistrer le préréglage sous</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Renommer…</translation>
    </message>
    <message>
        <source>Rename preset</source>
        <translation>Renommer le préréglage</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Supprimer le préréglage</translation>
    </message>
    <message>
        <source>%1 (comes with the program)</source>
        <translation>%1 (fourni avec le programme)</translation>
    </message>
    <message>
        <source>%1 (modified)</source>
        <translation>%1 (modifié)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Preset name:</source>
        <translation>Nom du préréglage&#xa0;:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be a preset&apos;s name: %2</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être le nom d’un préréglage&#xa0;: %2</translation>
    </message>
    <message>
        <source>Save Preset As</source>
        <translation>Enregistrer le préréglage sous</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>A preset named &quot;%1&quot; exists already. Replace it?</source>
        <translation>Un préréglage nommé «&#xa0;%1&#xa0;» existe déjà. Le remplacer&#x202f;?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; comes with the program and cannot be renamed. Save As… makes a copy under another name.</source>
        <translation>«&#xa0;%1&#xa0;» est fourni avec le programme et ne peut pas être renommé. «&#xa0;Enregistrer sous…&#xa0;» en fait une copie sous un autre nom.</translation>
    </message>
    <message>
        <source>Rename Preset</source>
        <translation>Renommer le préréglage</translation>
    </message>
    <message>
        <source>&quot;%1&quot; comes with the program and cannot be deleted.</source>
        <translation>«&#xa0;%1&#xa0;» est fourni avec le programme et ne peut pas être supprimé.</translation>
    </message>
    <message>
        <source>Delete the preset &quot;%1&quot;?</source>
        <translation>Supprimer le préréglage «&#xa0;%1&#xa0;»&#x202f;?</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>The output cannot be read back.</source>
        <translation>La sortie ne peut pas être relue.</translation>
    </message>
    <message>
        <source>Not enough memory to show the output.</source>
        <translation>Mémoire insuffisante pour afficher la sortie.</translation>
    </message>
    <message>
        <source>The file is not a picture this program reads.</source>
        <translation>Ce fichier n’est pas une image que ce programme sait lire.</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Horizontal scroll</source>
        <translation>Défilement horizontal</translation>
    </message>
    <message>
        <source>Vertical scroll</source>
        <translation>Défilement vertical</translation>
    </message>
    <message>
        <source>&amp;Before</source>
        <translation>&amp;Avant</translation>
    </message>
    <message>
        <source>The picture as it is</source>
        <translation>L’image telle qu’elle est</translation>
    </message>
    <message>
        <source>&amp;After</source>
        <translation>A&amp;près</translation>
    </message>
    <message>
        <source>The picture as the conversion would write it</source>
        <translation>L’image telle que la conversion l’écrirait</translation>
    </message>
    <message>
        <source>S&amp;plit</source>
        <translation>&amp;Partagé</translation>
    </message>
    <message>
        <source>Before and after side by side; drag the divider</source>
        <translation>Avant et après côte à côte&#x202f;; faites glisser le séparateur</translation>
    </message>
    <message>
        <source>Output size and dimensions</source>
        <translation>Taille et dimensions de la sortie</translation>
    </message>
    <message>
        <source>Output file</source>
        <translation>Fichier de sortie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stop computing After</source>
        <translation>Arrêter le calcul de «&#xa0;Après&#xa0;»</translation>
    </message>
    <message>
        <source>Computing After…</source>
        <translation>Calcul de «&#xa0;Après&#xa0;»…</translation>
    </message>
    <message>
        <source>After: stopped</source>
        <translation>Après&#xa0;: arrêté</translation>
    </message>
    <message>
        <source>Couldn&apos;t load %1</source>
        <translation>Impossible de charger %1</translation>
    </message>
    <message>
        <source>unnamed</source>
        <translation>sans nom</translation>
    </message>
    <message>
        <source> · turned upright by EXIF</source>
        <translation> · redressée selon l’EXIF</translation>
    </message>
    <message>
        <source> · colour profile: %1</source>
        <translation> · profil colorimétrique&#xa0;: %1</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Avant</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Après</translation>
    </message>
    <message>
        <source>After: %1</source>
        <translation>Après&#xa0;: %1</translation>
    </message>
    <message>
        <source> (%1 % of %2)</source>
        <translation> (%1 % de %2)</translation>
    </message>
    <message>
        <source>After: %1%2 · %3 × %4</source>
        <translation>Après&#xa0;: %1%2 · %3 × %4</translation>
    </message>
    <message numerus="yes">
        <source> · first of %n frames</source>
        <translation>
            <numerusform> · première de %n image</numerusform>
            <numerusform> · première de %n images</numerusform>
        </translation>
    </message>
    <message>
        <source> · exists: will be skipped</source>
        <translation> · existe&#xa0;: sera ignorée</translation>
    </message>
    <message>
        <source> · exists: will be numbered</source>
        <translation> · existe&#xa0;: sera numérotée</translation>
    </message>
    <message>
        <source> · exists: will be asked</source>
        <translation> · existe&#xa0;: la question sera posée</translation>
    </message>
    <message>
        <source> · exists: will be replaced</source>
        <translation> · existe&#xa0;: sera remplacée</translation>
    </message>
</context>
<context>
    <name>PreviewSurface</name>
    <message>
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Une erreur inconnue s’est produite.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Save your current settings as defaults?</source>
        <translation>Enregistrer les réglages actuels comme réglages par défaut&#x202f;?</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Defaults have been saved</source>
        <translation>Les réglages par défaut ont été enregistrés</translation>
    </message>
    <message>
        <source>Are you sure you want to reset your settings to the factory defaults?</source>
        <translation>Voulez-vous vraiment rétablir les réglages d’usine&#x202f;?</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid number</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un nombre valide</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un nombre entier valide</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Le fichier n’existe pas.</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>Le fichier ne peut pas être lu.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source> is not a valid number</source>
        <translation> n’est pas un nombre valide</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>%1 colour</source>
        <translation>Couleur&#xa0;: %1</translation>
    </message>
    <message>
        <source>Skip All &amp;Errors</source>
        <translation>Ignorer toutes les &amp;erreurs</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>&amp;Ignorer</translation>
    </message>
    <message>
        <source>S&amp;kip All</source>
        <translation>Ignorer &amp;tout</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Reset Defaults</source>
        <translation>Rétablir les réglages par défaut</translation>
    </message>
    <message>
        <source>Save Defaults</source>
        <translation>Enregistrer comme réglages par défaut</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>Icône du programme</translation>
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
        <translation>Conversion des images</translation>
    </message>
    <message>
        <source>Progress animation</source>
        <translation>Animation de progression</translation>
    </message>
    <message>
        <source>%1 time</source>
        <translation>Temps&#xa0;: %1</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Files done</source>
        <translation>Fichiers traités</translation>
    </message>
    <message>
        <source>&amp;Open Output Folder</source>
        <translation>&amp;Ouvrir le dossier de sortie</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Ouvrir le dossier de sortie</translation>
    </message>
    <message>
        <source>Error Log</source>
        <translation>Journal des erreurs</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Élément</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>No file manager could open %1</source>
        <translation>Aucun gestionnaire de fichiers n’a pu ouvrir %1</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Conversion stopped</source>
        <translation>Conversion arrêtée</translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Conversion terminée</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>%1 written, %2 failed, %3 skipped, %4 warned</source>
        <translation>écrits&#xa0;: %1, en échec&#xa0;: %2, ignorés&#xa0;: %3, avertissements&#xa0;: %4</translation>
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
        <translation>&amp;Décroissant</translation>
    </message>
    <message>
        <source>Selected E&amp;ffect</source>
        <translation>E&amp;ffet sélectionné</translation>
    </message>
    <message>
        <source>S&amp;ort List</source>
        <translation>&amp;Trier la liste</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barre d’outils</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Splitter</source>
        <translation>Séparateur</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Start Conversion</source>
        <translation>Lancer la conversion</translation>
    </message>
    <message>
        <source>The help file %1 was not found.</source>
        <translation>Le fichier d’aide %1 est introuvable.</translation>
    </message>
    <message>
        <source>No program could be started to show the help file %1.</source>
        <translation>Aucun programme n’a pu être lancé pour afficher le fichier d’aide %1.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Zoom: no picture</source>
        <translation>Zoom&#xa0;: aucune image</translation>
    </message>
    <message>
        <source>Items: 0</source>
        <translation>Éléments&#xa0;: 0</translation>
    </message>
    <message>
        <source>Items: %1</source>
        <translation>Éléments&#xa0;: %1</translation>
    </message>
    <message>
        <source>Items: %1 of %2</source>
        <translation>Éléments&#xa0;: %1 sur %2</translation>
    </message>
    <message>
        <source>Select the folder containing images</source>
        <translation>Choisir le dossier contenant les images</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>You are about to add the selected folder and subfolders.
This may take a while, continue?</source>
        <translation>Le dossier sélectionné va être ajouté avec ses sous-dossiers.
Cela peut prendre un moment. Continuer&#x202f;?</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ajouter un dossier</translation>
    </message>
    <message>
        <source>These folders could not be read:
%1</source>
        <translation>Ces dossiers n’ont pas pu être lus&#xa0;:
%1</translation>
    </message>
    <message>
        <source>The clipboard holds no file or folder paths.</source>
        <translation>Le presse-papiers ne contient aucun chemin de fichier ou de dossier.</translation>
    </message>
    <message>
        <source>Remove all files from Image List?</source>
        <translation>Retirer tous les fichiers de la liste des images&#x202f;?</translation>
    </message>
    <message>
        <source>Every file in the list can be read.</source>
        <translation>Tous les fichiers de la liste peuvent être lus.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) removed.</source>
        <translation>
            <numerusform>%n fichier retiré.</numerusform>
            <numerusform>%n fichiers retirés.</numerusform>
        </translation>
    </message>
    <message>
        <source>After: a number on the Settings page is not a whole number</source>
        <translation>Après&#xa0;: un nombre de la page «&#xa0;Réglages&#xa0;» n’est pas un nombre entier</translation>
    </message>
    <message>
        <source>After: choose the output folder or file on the Settings page</source>
        <translation>Après&#xa0;: choisissez le dossier ou le fichier de sortie dans la page «&#xa0;Réglages&#xa0;»</translation>
    </message>
    <message>
        <source>&amp;Add Files</source>
        <translation>&amp;Ajouter des fichiers</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>Ajouter des fichiers</translation>
    </message>
    <message>
        <source>Add &amp;Folder</source>
        <translation>Ajouter un &amp;dossier</translation>
    </message>
    <message>
        <source>Add the contents of a folder and/or subfolders</source>
        <translation>Ajouter le contenu d’un dossier et de ses sous-dossiers</translation>
    </message>
    <message>
        <source>&amp;Paste Files</source>
        <translation>&amp;Coller des fichiers</translation>
    </message>
    <message>
        <source>Add the files and folders on the clipboard</source>
        <translation>Ajouter les fichiers et dossiers du presse-papiers</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Retirer</translation>
    </message>
    <message>
        <source>Remove selected items</source>
        <translation>Retirer les éléments sélectionnés</translation>
    </message>
    <message>
        <source>R&amp;emove All</source>
        <translation>Retirer &amp;tout</translation>
    </message>
    <message>
        <source>Remove all items</source>
        <translation>Retirer tous les éléments</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Tout &amp;sélectionner</translation>
    </message>
    <message>
        <source>Select every file</source>
        <translation>Sélectionner tous les fichiers</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>&amp;Monter</translation>
    </message>
    <message>
        <source>Move selected items up one position</source>
        <translation>Monter les éléments sélectionnés d’un cran</translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation>D&amp;escendre</translation>
    </message>
    <message>
        <source>Move selected items down one position</source>
        <translation>Descendre les éléments sélectionnés d’un cran</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Réglages</translation>
    </message>
    <message>
        <source>View Settings</source>
        <translation>Afficher les réglages</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>A&amp;perçu</translation>
    </message>
    <message>
        <source>Display picture when mouse is clicked</source>
        <translation>Afficher l’image au clic</translation>
    </message>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Convertir</translation>
    </message>
    <message>
        <source>Start the conversion</source>
        <translation>Lancer la conversion</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Monter</translation>
    </message>
    <message>
        <source>Move selected effect up one position</source>
        <translation>Monter l’effet sélectionné d’un cran</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>Move selected effect down one position</source>
        <translation>Descendre l’effet sélectionné d’un cran</translation>
    </message>
    <message>
        <source>Item Settings</source>
        <translation>Réglages de l’effet</translation>
    </message>
    <message>
        <source>Edit effects settings</source>
        <translation>Modifier les réglages de l’effet</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Zoom &amp;avant</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Zoom a&amp;rrière</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Zoom To &amp;Fit</source>
        <translation>A&amp;juster à la fenêtre</translation>
    </message>
    <message>
        <source>Zoom To Fit</source>
        <translation>Ajuster à la fenêtre</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Taille réelle</translation>
    </message>
    <message>
        <source>Zoom to 100 %</source>
        <translation>Zoom à 100 %</translation>
    </message>
    <message>
        <source>Start With an &amp;Empty List</source>
        <translation>Démarrer avec une liste &amp;vide</translation>
    </message>
    <message>
        <source>Do not bring back the file list at the next start</source>
        <translation>Ne pas rétablir la liste des fichiers au prochain démarrage</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Quit; the file list comes back next time</source>
        <translation>Quitter&#x202f;; la liste des fichiers reviendra la prochaine fois</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Tutorials</source>
        <translation>Tutoriels</translation>
    </message>
    <message>
        <source>Questions</source>
        <translation>Questions</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Sommaire</translation>
    </message>
    <message>
        <source>Help Contents</source>
        <translation>Sommaire de l’aide</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>&amp;Détails</translation>
    </message>
    <message>
        <source>Show the list as details: thumbnail, name, folder, dimensions, type, size and date</source>
        <translation>Afficher la liste en détails&#xa0;: vignette, nom, dossier, dimensions, type, taille et date</translation>
    </message>
    <message>
        <source>&amp;Thumbnails</source>
        <translation>&amp;Vignettes</translation>
    </message>
    <message>
        <source>Show the list as a grid of thumbnails</source>
        <translation>Afficher la liste en grille de vignettes</translation>
    </message>
    <message>
        <source>Remove Missing and Unreadable</source>
        <translation>Retirer les manquants et illisibles</translation>
    </message>
    <message>
        <source>Remove the files that are gone or cannot be read as pictures</source>
        <translation>Retirer les fichiers disparus ou illisibles en tant qu’images</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
</context>
<context>
    <name>TextDialog</name>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
</context>
</TS>
