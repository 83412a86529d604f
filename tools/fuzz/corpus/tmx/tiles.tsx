<?xml version="1.0" encoding="UTF-8"?>
<tileset name="tiles" tilewidth="16" tileheight="16" tilecount="8" columns="4">
 <image source="colors.png" width="64" height="32"/>
 <tile id="2">
  <properties>
   <property name="solid" value="1"/>
   <property name="kind" value="wall"/>
  </properties>
 </tile>
</tileset>
