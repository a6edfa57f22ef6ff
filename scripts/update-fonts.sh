#!/usr/bin/env bash
# Copies the embedded typefaces into resources/ from Debian's font packages (installing them when
# missing), with each package's licence beside them and a note of where every file came from.
# Run it after a package update; the copies are committed, the build never reads the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# resource file | Debian package | file in the package | family and style | licence file
fonts=(
  "CoFoSans.ttf|fonts-manrope|Manrope-Regular.ttf|Manrope Regular|LICENSE-Manrope.txt"
  "CoFoSans-Bold.ttf|fonts-manrope|Manrope-Bold.ttf|Manrope Bold|LICENSE-Manrope.txt"
  "HankenGrotesk.ttf|fonts-karmilla|Karmilla-Regular.ttf|Karmilla Regular (a grotesque)|LICENSE-Karmilla.txt"
  "Inter.ttf|fonts-inter-variable|Inter-roman.var.ttf|Inter, upright, variable weight|LICENSE-Inter.txt"
)

packages=()
for entry in "${fonts[@]}"; do
  IFS='|' read -r _ package _ _ _ <<<"$entry"
  packages+=("$package")
done
install_missing_packages "${packages[@]}" python3

note=resources/FONTS.md
{
  echo "# Embedded typefaces"
  echo
  echo "Unchanged copies of open-licence fonts from Debian 12 packages, made by"
  echo "\`scripts/update-fonts.sh\`; each package's licence (its Debian copyright file) lies beside them."
  echo "Every text of the interface is drawn in \`CoFoSans.ttf\`; \`CoFoSans-Bold.ttf\` is its bold"
  echo "weight for titles; the other two are reached only when \`CoFoSans.ttf\` is not embedded."
  echo
  echo "| file | family, style | Debian package (version) | file in the package | licence |"
  echo "|---|---|---|---|---|"
} >"$note"

for entry in "${fonts[@]}"; do
  IFS='|' read -r target package source family licence <<<"$entry"
  path=$(dpkg -L "$package" | grep "/${source}\$" | head -n 1)
  [[ -n $path ]] || { echo "$source not found in $package" >&2; exit 1; }

  cp "$path" "resources/$target"
  cp "/usr/share/doc/$package/copyright" "resources/$licence"

  version=$(dpkg-query -W -f='${Version}' "$package")
  echo "| \`$target\` | $family | \`$package\` ($version) | \`$path\` | \`$licence\` |" >>"$note"
done

# The faces that text is measured in must measure the same on Linux and Windows.
python3 scripts/check-font-tables.py resources/Inter.ttf \
  --static resources/CoFoSans.ttf resources/CoFoSans-Bold.ttf resources/HankenGrotesk.ttf
echo "Fonts copied into resources/ and checked."
