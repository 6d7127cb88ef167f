/* [version:3.8.3] */
/* [comment:Последнее обновление версии 3.8.3] */
/* The schema changes of this update are part of the creation script ms_3_8_3. */
