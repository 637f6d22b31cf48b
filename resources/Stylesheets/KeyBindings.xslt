<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows a "KeyBindings.xml" file as a table in a web browser: one section per category, one
     row per binding with its topic, name and key. The program never applies it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/KeyboardBindings">
    <html>
      <head>
        <title>Korvane Lumbo Key Bindings</title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 10pt; }
          h2 { font-size: 12pt; margin-top: 18pt; }
          table { border-collapse: collapse; }
          th, td { border: 1px solid #999; padding: 2pt 8pt; text-align: left; }
          th { background: #ddd; }
          td.key { font-family: monospace; }
        </style>
      </head>
      <body>
        <h1>Korvane Lumbo Key Bindings</h1>
        <xsl:apply-templates select="Categories/KeyboardCategory | Categories/Category"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="KeyboardCategory | Category">
    <h2><xsl:value-of select="Identifier"/></h2>
    <table>
      <tr><th>Topic</th><th>Binding</th><th>Key</th></tr>
      <xsl:for-each select="KeyBindings/KeyBinding">
        <tr>
          <td><xsl:value-of select="Topic"/></td>
          <td><xsl:value-of select="Binding"/></td>
          <td class="key"><xsl:value-of select="Key"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
