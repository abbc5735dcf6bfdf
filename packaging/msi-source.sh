#!/usr/bin/env bash
# packaging/msi-source.sh VERSION OCX32 OCX64 ROWS32 ROWS64 OUT.wxs OUT.sql [KIT32 KIT64]
# Writes the WiX source of the MSI and, in OUT.sql, one query a line for the rows wixl cannot write (a
# registry key alone). ROWS32/ROWS64 are registration_rows' output for each build: the registry rows come
# from the same table DllRegisterServer writes. KIT32 and KIT64 are folders laid out as the
# integrator's kit is installed beside the 32- and the 64-bit control: a feature of their own.
set -euo pipefail
version=$1 ocx32=$2 ocx64=$3 rows32=$4 rows64=$5 wxs=$6 sql=$7 kit32=${8:-} kit64=${9:-}

# Fixed for every version of the product: it is how an upgrade finds the older one.
upgrade_code=7D3E5A61-2C4B-4F0E-9A38-6B1F0C52D9E4

xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e 's/\$/$$/g'; }

# registry_values ROWS SCOPE COMPONENT: the RegistryValue elements of one component; SCOPE own or shared.
# The first value is the component's key path when it holds no file.
registry_values() {
  local rows=$1 scope=$2 component=$3 keypath=$4 first=1 n=0
  # Tabs become unit separators: read would take two tabs in a row as one.
  while IFS=$'\037' read -r part key name value; do
    [ "$part" = "$scope" ] || continue
    n=$((n + 1))
    if [ "$name" = "*" ]; then
      # The key alone, made on install and removed on uninstall.
      printf "INSERT INTO \`Registry\` (\`Registry\`, \`Root\`, \`Key\`, \`Name\`, \`Component_\`) VALUES ('%s_key%d', 0, '%s', '*', '%s')\n" \
        "$component" "$n" "${key//\'/\'\'}" "$component" >>"$sql"
      continue
    fi
    local attrs="Root=\"HKCR\" Key=\"$(printf '%s' "$key" | xml)\" Type=\"string\" Value=\"$(printf '%s' "$value" | xml)\""
    [ -z "$name" ] || attrs+=" Name=\"$(printf '%s' "$name" | xml)\""
    if [ "$keypath" = yes ] && [ $first -eq 1 ]; then attrs+=" KeyPath=\"yes\""; fi
    first=0
    echo "          <RegistryValue $attrs/>"
  done < <(tr '\t' '\037' <"$rows")
}

: >"$sql"

# One component per folder of the kit, each with a GUID fixed for every version as the controls' are.
kit_guid() {
  case $1 in
    32:.) echo B28A1711-1E5C-4814-B407-D215B7D24F55 ;;
    64:.) echo 5BC41F89-8A05-47F0-BC4A-A2259E8BA00D ;;
    64:samples) echo 8B68C492-FA53-4E7A-A61F-7073D54048EB ;;
    64:samples/cpp) echo 04DFB279-34C2-4BD8-A516-E5C7502EA0EC ;;
    64:samples/x86) echo 14302B4F-1D5A-4055-9CA3-09972883DCAB ;;
    64:samples/x64) echo 57546A59-C5FE-4963-897E-C5EA861F4E24 ;;
    64:samples/area) echo 46704DC1-CAD4-4A0C-8400-4CC089FC3F6F ;;
    64:samples/area/MaterialChange) echo D0E3A6E7-8EE4-4168-AE1D-8CEC9E88A443 ;;
    64:samples/area/Standard) echo 44EF8F6F-9AD4-4E3E-9087-731ADC7A2928 ;;
    64:samples/area/Standard/OvreltSchrittleiste) echo F72AE30E-ED2B-47D3-921A-B6434DA833B0 ;;
    64:samples/area/Symbols) echo 48707FC5-64A1-443D-A91E-7F7E94B11DD7 ;;
    64:samples/area/Texts) echo A05EF990-0F28-4CB4-B3F7-576FE997D078 ;;
    *) echo "msi-source: the kit's folder $1 has no component: give it one here" >&2; return 1 ;;
  esac
}
# wixl takes a file's source relative to the .wxs only.
source_of() { realpath -m --relative-to="$(dirname "$(realpath -m "$wxs")")" "$1"; }
identifier() { printf '%s' "$1" | tr -c 'A-Za-z0-9' '_'; }
kit_components=() kit_files=0
# kit_folder BITS BASE REL INDENT: the component of one folder of the kit, then its folders as Directory
# elements with theirs.
kit_folder() {
  local bits=$1 base=$2 rel=$3 indent=$4 dir=$2 id guid win64="" keypath=' KeyPath="yes"' f sub name subrel
  [ "$rel" = . ] || dir=$base/$rel
  guid=$(kit_guid "$bits:$rel")
  id=Kit${bits}_$(identifier "$rel")
  [ "$bits" = 32 ] || win64=' Win64="yes"'
  kit_components+=("$id")
  echo "$indent<Component Id=\"$id\" Guid=\"$guid\"$win64>"
  for f in "$dir"/*; do
    [ -f "$f" ] || continue
    kit_files=$((kit_files + 1))  # identifiers are at most 72 characters: numbered, not named after the path
    echo "$indent  <File Id=\"kit${bits}_$kit_files\" Name=\"$(basename "$f" | xml)\" Source=\"$(printf '%s' "$(source_of "$f")" | xml)\"$keypath/>"
    keypath=""
  done
  echo "$indent</Component>"
  for sub in "$dir"/*/; do
    [ -d "$sub" ] || continue
    name=$(basename "$sub")
    subrel=$name
    [ "$rel" = . ] || subrel=$rel/$name
    echo "$indent<Directory Id=\"KitDir${bits}_$(identifier "$subrel")\" Name=\"$(printf '%s' "$name" | xml)\">"
    kit_folder "$bits" "$base" "$subrel" "$indent  "
    echo "$indent</Directory>"
  done
}
{
cat <<XML
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="OvreltSchrittleiste" Language="1033" Version="$version"
           Manufacturer="OvreltSchrittleiste project" UpgradeCode="$upgrade_code">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="OvreltSchrittleiste step display $version (32- and 64-bit ActiveX control)"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version of OvreltSchrittleiste is already installed."/>
    <Media Id="1" Cabinet="control.cab" EmbedCab="yes"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR32" Name="OvreltSchrittleiste">
          <Component Id="Control32" Guid="1C7B0E52-4E0A-4D4F-8F8C-2A61D0B3E511">
            <File Id="ocx32" Name="OvreltSchrittleiste.ocx" Source="$ocx32" KeyPath="yes"/>
XML
registry_values "$rows32" own Control32 no
cat <<XML
          </Component>
          <!-- The entries both builds share (ProgIDs, the type library's common keys): in both features,
               so that removing one build keeps them for the other. -->
          <Component Id="Shared" Guid="5A0F3C2D-8B71-4E69-9D24-7E3B6C1A9F08">
XML
registry_values "$rows32" shared Shared yes
cat <<XML
          </Component>
XML
[ -z "$kit32" ] || kit_folder 32 "$kit32" . "          "
cat <<XML
        </Directory>
      </Directory>
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR64" Name="OvreltSchrittleiste">
          <Component Id="Control64" Guid="9E2D6B17-3F50-4A8C-B1E4-0C7A5D92F3B6" Win64="yes">
            <File Id="ocx64" Name="OvreltSchrittleiste.ocx" Source="$ocx64" KeyPath="yes"/>
XML
registry_values "$rows64" own Control64 no
cat <<XML
          </Component>
XML
[ -z "$kit64" ] || kit_folder 64 "$kit64" . "          "
cat <<XML
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Control32Feature" Title="32-bit control" Description="For 32-bit panel applications" Level="1">
      <ComponentRef Id="Control32"/>
      <ComponentRef Id="Shared"/>
    </Feature>
    <Feature Id="Control64Feature" Title="64-bit control" Description="For 64-bit panel applications" Level="1">
      <ComponentRef Id="Control64"/>
      <ComponentRef Id="Shared"/>
    </Feature>
XML
if [ ${#kit_components[@]} -ne 0 ]; then
  echo '    <Feature Id="KitFeature" Title="Guide, interfaces and samples" Level="1"'
  echo '             Description="The integration guide, the scenario reference, the host objects'"'"' interfaces and the sample host objects">'
  for id in "${kit_components[@]}"; do echo "      <ComponentRef Id=\"$id\"/>"; done
  echo '    </Feature>'
fi
cat <<XML
  </Product>
</Wix>
XML
} >"$wxs"
