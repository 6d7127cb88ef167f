/* [version:3.7.0] */
/* [comment:Последнее обновление версии 3.7.0] */
/* The schema changes of this update are part of the creation script ms_3_8_3. */
