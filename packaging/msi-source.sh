#!/usr/bin/env bash
# packaging/msi-source.sh VERSION OCX32 OCX64 ROWS32 ROWS64 OUT.wxs OUT.sql
# Writes the WiX source of the MSI and, in OUT.sql, one query a line for the rows wixl cannot write (a
# registry key alone). ROWS32/ROWS64 are registration_rows' output for each build: the registry rows come
# from the same table DllRegisterServer writes.
set -euo pipefail
version=$1 ocx32=$2 ocx64=$3 rows32=$4 rows64=$5 wxs=$6 sql=$7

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
  </Product>
</Wix>
XML
} >"$wxs"
